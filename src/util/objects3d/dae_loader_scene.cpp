// The COLLADA visual scene: nodes in pre-order below the master node, their
// transforms applied in the order they are read, and the instances of
// geometry, controllers, cameras and lights; then the joints of every skin
// are resolved to node indices.
#include <tinyxml.h>

#include <cstring>

#include "util/objects3d/dae_loader_internal.h"
#include "util/objects3d/dae_text.h"
#include "util/util/fatal.h"

namespace {

// W = M(a1)·…·M(node), a1 being the node's topmost ancestor below the master
// node, from the matrices as they are at this moment.
Matrix4 world_matrix(const ColladaScene& scene, int node_index) {
    std::vector<int> chain;
    // Stops before index 0, so the master node's own matrix is left out and a call for node 0
    // multiplies nothing.
    for (int n = node_index; n > 0; n = scene.nodes[n]->parent) chain.push_back(n);
    Matrix4 world;
    // The chain was gathered from the node upwards, so it is walked from its end: for node 5 under
    // node 2 under the master it holds {5, 2}, and the product grows as M(2), then M(2)·M(5).
    for (size_t k = chain.size(); k-- > 0;) {
        const Matrix4 before = world;
        mat_multiply(before, scene.nodes[chain[k]]->matrix, world);
    }
    return world;
}

// Binds every object of geometry `geometry_id` to node `node` and to the
// materials its instance names; returns the index of the last object bound.
int bind_geometry(DaeLoader& loader, Node& node, const TiXmlElement* instance,
                  const std::string& geometry_id) {
    ColladaScene& scene = *loader.scene;
    const TiXmlElement* bind = instance->FirstChildElement("bind_material");
    const TiXmlElement* common = bind ? bind->FirstChildElement("technique_common") : nullptr;
    int last = -1;
    // The search goes on after a match, because several objects can carry the same geometry id and
    // the node needs all of them.
    for (size_t i = 0; i < scene.geom_objects.size(); i++) {
        GeomObject& object = *scene.geom_objects[i];
        if (object.id != geometry_id) continue;
        // The node keeps an index, not a copy: nodes that instance the same geometry share the
        // object, including the material written into it below.
        node.objects.push_back((int)i);
        last = (int)i;
        DAE_FOR_EACH_NAMED(material, common, "instance_material") {
            if (dae_lower(dae_attribute(material, "symbol")) == object.material)
                object.material = dae_reference(dae_attribute(material, "target"));
        }
        // The name is tried as it stands, then once more with "-material" appended: "wood" without
        // an entry becomes "wood-material". The suffix stays in object.material, and the first
        // match ends both loops.
        int found = -1;
        for (int attempt = 0; attempt < 2 && found < 0; attempt++) {
            if (attempt == 1) object.material += "-material";
            for (size_t m = 0; m < scene.materials.size() && found < 0; m++)
                if (scene.materials[m]->id == object.material) found = (int)m;
        }
        if (found < 0)
            FATAL("Couldn't find material \"%s\" entry for object \"%s\". Corrupt file?",
                  object.material.c_str(), object.id.c_str());
        object.material_index = found;
        // A material has a texture exactly when its diffuse slot named one.
        object.textured = !object.itexcoords.empty() && !scene.materials[found]->diff_tex_fname.empty();
    }
    // Only reached with -1 if no object had the id; past this point the result is a valid index
    // into geom_objects, which the controller branch of read_node relies on.
    if (last < 0)
        FATAL("    Warning: couldn't find matching geometry for %s. Probably unsupported polygon "
              "description type\n",
              geometry_id.c_str());
    return last;
}

// Declared ahead because add_child and read_node call each other, one level of recursion for each
// level of nested nodes.
void read_node(DaeLoader& loader, int node_index, const TiXmlElement* element);

void add_child(DaeLoader& loader, int parent_index, const TiXmlElement* el) {
    ColladaScene& scene = *loader.scene;
    std::unique_ptr<Node> child(new Node());
    const Node& parent = *scene.nodes[parent_index];
    child->parent = parent_index;
    child->id = dae_lower(el->Attribute("id") ? el->Attribute("id") : "default_node");
    // Counts the JOINT nodes on the path down to and including this one. Another kind of node
    // takes over its parent's depth, so a JOINT below a plain node below a JOINT of depth 1 gets
    // 2.
    child->joint_depth = parent.joint_depth + (!strcmp(dae_attribute(el, "type"), "JOINT") ? 1 : 0);
    // Animations have to be in the scene before its nodes are read, since they are linked by
    // target id only here. One node may collect several.
    for (size_t a = 0; a < scene.animations.size(); a++)
        if (scene.animations[a]->target == child->id) child->animations.push_back((int)a);
    // The index is the size before the push, and the node is stored before its own children are
    // read. This gives the pre-order numbering, in which a parent's index is lower than those of
    // its descendants.
    child->this_index = (int)scene.nodes.size();
    scene.nodes[parent_index]->children.push_back(child->this_index);
    scene.nodes.push_back(std::move(child));
    read_node(loader, (int)scene.nodes.size() - 1, el);
}

void read_node(DaeLoader& loader, int node_index, const TiXmlElement* element) {
    ColladaScene& scene = *loader.scene;
    DAE_FOR_EACH_CHILD(el, element) {
        // This reference outlives the growth of scene.nodes during add_child: the vector holds
        // unique_ptrs, so reallocation moves the pointers and not the nodes.
        Node& node = *scene.nodes[node_index];
        Matrix4& m = node.matrix;
        const std::string name = el->Value();
        if (name == "node") {
            add_child(loader, node_index, el);
        } else if (name == "translate") {
            float v[3] = {0, 0, 0};
            dae_read_values(dae_text(el), v, 3);
            Vector4 t;
            // Multiplying m by a translation from the right changes only its last column, which is
            // m applied to the point (v, 1). With m a pure scale by 2, a translate of 1 0 0 puts 2
            // into m[12].
            mat_transform(m, Vector4{v[0], v[1], v[2], 1}, t);
            m[12] = t.x;
            m[13] = t.y;
            m[14] = t.z;
        } else if (name == "scale") {
            float v[3] = {0, 0, 0};
            dae_read_values(dae_text(el), v, 3);
            // m is both the left factor and the destination, so the product is taken from a copy.
            Matrix4 s, before = m;
            s[0] = v[0];
            s[5] = v[1];
            s[10] = v[2];
            mat_multiply(before, s, m);
        } else if (name == "rotate") {
            float v[4] = {0, 0, 0, 0};
            dae_read_values(dae_text(el), v, 4);
            // The file lists the axis first and the angle last; mat_rotate is given the angle
            // first.
            mat_rotate(m, v[3], v[0], v[1], v[2]);
        } else if (name == "matrix") {
            Matrix4 replaced;
            dae_read_matrix(dae_text(el), replaced);
            // Assigned rather than multiplied: transforms read earlier in this node no longer
            // count, while later ones build on this matrix.
            m = replaced;
        } else if (name == "instance_geometry") {
            bind_geometry(loader, node, el, dae_reference(dae_attribute(el, "url")));
        } else if (name == "instance_controller") {
            // Two lookups in a row: the url names a controller, and that controller's skin_source
            // names the geometry to bind.
            const std::string url = dae_reference(dae_attribute(el, "url"));
            bool found = false;
            for (size_t c = 0; c < scene.controllers.size(); c++) {
                if (scene.controllers[c]->id != url) continue;
                found = true;
                node.controllers.push_back((int)c);
                const int object = bind_geometry(loader, node, el, scene.controllers[c]->skin_source);
                // Keeps the rest pose of the object bound last. prepare_skinning returns early
                // once vertices_clean is filled, so a further instance leaves the pose kept first.
                scene.geom_objects[object]->prepare_skinning();
            }
            if (!found) FATAL("    Warning: couldn't find matching controller for %s.\n", url.c_str());
        } else if (name == "instance_camera") {
            const std::string url = dae_reference(dae_attribute(el, "url"));
            bool found = false;
            for (size_t c = 0; c < scene.cameras.size(); c++) {
                if (scene.cameras[c]->id != url) continue;
                found = true;
                node.cameras.push_back((int)c);
                // The view matrix is the inverse of the node's world matrix. It is taken now, so
                // only transforms written before this instance count, and if several nodes name
                // one camera, the last one read sets its view.
                mat_inverse(world_matrix(scene, node_index), scene.cameras[c]->view_matrix);
            }
            if (!found) FATAL("Couldn't find matching camera for %s. Corrupt file?", url.c_str());
        } else if (name == "instance_light") {
            const std::string url = dae_reference(dae_attribute(el, "url"));
            bool found = false;
            for (size_t l = 0; l < scene.lights.size(); l++) {
                if (scene.lights[l]->id != url) continue;
                found = true;
                node.lights.push_back((int)l);
                const Matrix4 world = world_matrix(scene, node_index);
                // Elements 12 to 14 are the translation column, that is, the node's origin in
                // world space, fixed at this moment as for cameras.
                scene.lights[l]->set_position(world[12], world[13], world[14]);
            }
            if (!found) FATAL("Couldn't find matching light for %s. Corrupt file?", url.c_str());
        }
        // Anything else (extra, instance_node, lookat, skew) is ignored.
    }
}

// Joint names to node indices; a later node with the same id wins, a joint
// without a match keeps 0 (the master node).
void resolve_joints(ColladaScene& scene) {
    for (std::unique_ptr<Controller>& controller : scene.controllers) {
        // One resolved joint is enough for a controller to pass; the load fails only when none of
        // its names matches a node.
        bool any = false;
        for (size_t n = 0; n < scene.nodes.size(); n++) {
            for (size_t k = 0; k < controller->joint_strings.size(); k++) {
                if (controller->joint_strings[k] != scene.nodes[n]->id) continue;
                // Nodes run in ascending order and overwrite earlier hits: if nodes 3 and 7 share
                // a joint's name, 7 stays. joints must already be as long as joint_strings.
                controller->joints[k] = (int)n;
                any = true;
            }
        }
        if (!any) FATAL("    Couldn't look up joint strings!\n");
    }
}

}  // namespace

// Runs after the other libraries, because instances are resolved against records already in the
// scene. scene.nodes must be empty, so that the master node gets index 0, where world_matrix ends
// its climb.
void dae_read_visual_scene(DaeLoader& loader, const TiXmlElement* library,
                           std::unique_ptr<Node> master_node) {
    // Only the first visual scene of the library is read.
    const TiXmlElement* scene_element = library->FirstChildElement();
    FATAL_IF_NULL(scene_element);
    FATAL_IF_NULL(master_node);
    master_node->this_index = 0;
    // The capital letter keeps this id distinct, as add_child stores ids in lower case.
    master_node->id = "Master node";
    loader.scene->nodes.push_back(std::move(master_node));
    read_node(loader, 0, scene_element);
    // Waits for the whole tree, since a joint may name any node in it.
    resolve_joints(*loader.scene);
}
