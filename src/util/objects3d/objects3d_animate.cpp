// Turning a time into node matrices and skinned vertices: every channel is
// evaluated down the tree, cameras and lights follow their nodes, then each
// skinned node is recomputed when one of its joints' channels moved.
#include <cmath>

#include "util/objects3d/objects3d.h"
#include "util/objects3d/record_index.h"
#include "util/objects3d/skinning.h"
#include "util/util/fatal.h"
#include "util/util/frame_profile.h"

float Objects3D::compute_animation_length() {
    animation_length = -1;
    for (const std::unique_ptr<Animation>& animation : animations)
        for (float t : animation->timeline)
            if (t > animation_length) animation_length = t;
    return animation_length;
}

float Objects3D::animation_time(float time) const {
    if (loop_animation) {
        // Negative times are raised by whole lengths; the bound stops a time
        // that is far out (or a tiny length) from looping for ever.
        int additions = 0;
        while (time < 0 && animation_length > 0) {
            time += animation_length;
            if (++additions > 101)
                FATAL("Reached 100 iterations, time is now %5.2f, animation_length is %5.2f\n",
                      time, animation_length);
        }
        return fmodf(time, animation_length);
    }
    return time < 0 ? 0 : time;
}

void Objects3D::animate(float time) {
    ProfileScope profile_scope(PROFILE_SKINNING);
    FATAL_IF_NULL(master_node);
    animate_node(master_node, animation_time(time));
    for (const std::unique_ptr<Node>& node : nodes) skin_node(node.get());
}

void Objects3D::animate_for(float time, const GeomObject& object) {
    FATAL_IF_NULL(master_node);
    animate_node(master_node, animation_time(time));
    for (const std::unique_ptr<Node>& node : nodes) {
        if (node->objects.size() != 1 || node->objects[0] < 0 ||
            static_cast<size_t>(node->objects[0]) >= geom_objects.size() ||
            geom_objects[node->objects[0]].get() != &object)
            continue;
        skin_node(node.get());
    }
}

void Objects3D::fix_z_range_over_animation(GeomObject& object) {
    const int samples =
        animation_length > 0 ? (int)std::ceil(animation_length * FIX_Z_RANGE_SAMPLES_PER_SECOND) : 0;
    // Only the object's own nodes are skinned for the samples: the other
    // skinned objects keep the pose they had, which the animate(0) after
    // brings back to the start for all.
    for (int k = 0; k <= samples; k++) {
        animate_for(samples > 0 ? animation_length * (float)k / (float)samples : 0.0f, object);
        object.widen_z_range();
    }
    animate(0);
    object.z_range_dirty = false;
    object.z_range_fixed = true;
}

void Objects3D::animate_node(Node* node, float time) {
    FATAL_IF_NULL(node);
    animate_subtree(*node, time, 0);
}

void Objects3D::animate_subtree(Node& node, float time, size_t depth) {
    check_tree_depth(node, depth);
    if (!node.animations.empty()) {
        // The channels replace the whole local matrix.
        Matrix4 m;
        for (size_t i = 0; i < node.animations.size(); i++) {
            const int a = node.animations[i];
            if (a < 0 || (size_t)a >= animations.size())
                FATAL("Failed assert animations.size() > (u32)node->animations[i]");
            animations[a]->evaluate(time, m);
        }
        node.matrix = m;
        // Cameras and lights follow the node's local matrix.
        for (int c : node.cameras) {
            CHECK_RECORD_INDEX(c, cameras.size(), "Camera index", "node", node.id, "cameras");
            mat_inverse(node.matrix, cameras[c]->view_matrix);
        }
        for (int l : node.lights)
            if (l >= 0 && (size_t)l < lights.size())
                lights[l]->set_position(node.matrix[12], node.matrix[13], node.matrix[14]);
    }
    for (size_t k = 0; k < node.children.size(); k++)
        animate_subtree(child_node(node, k), time, depth + 1);
}

void Objects3D::skin_node(Node* node) {
    FATAL_IF_NULL(node);
    if (node->controllers.empty() || animations.empty()) return;

    if (node->controllers.size() != 1) FATAL("Failed assert 1 == node->controllers.size()");
    const int controller_index = node->controllers[0];
    Controller* ctrl = controller_index >= 0 && (size_t)controller_index < controllers.size()
                           ? controllers[controller_index].get()
                           : nullptr;
    FATAL_IF_NULL(ctrl);
    if (node->objects.size() != 1) FATAL("Failed assert 1 == node->objects.size()");
    CHECK_RECORD_INDEX(node->objects[0], geom_objects.size(), "Object index", "node", node->id,
                       "objects");
    GeomObject* geom_object = geom_objects[node->objects[0]].get();
    FATAL_ASSERT(geom_object->mesh_id >= 0);
    FATAL_IF_NULL(geom_object->mesh_ptr);
    FATAL_ASSERT(3 == geom_object->mesh_ptr->vertices_stride);
    FATAL_ASSERT(3 == geom_object->mesh_ptr->normals_stride);

    // The cache of joint channels is built once the object's buffers have
    // been uploaded for the first time (until then the pose is recomputed
    // anyway, the vertex data being dirty).
    if (ctrl->joint_animations.empty()) {
        for (size_t j = 0; j < ctrl->joints.size(); j++) {
            if (geom_object->vertex_data_dirty) break;
            CHECK_RECORD_INDEX(ctrl->joints[j], nodes.size(), "Joint node index", "controller",
                               ctrl->id, "nodes");
            for (int a : nodes[ctrl->joints[j]]->animations) {
                ctrl->joint_animations.push_back(a);
                ctrl->joint_animation_times.push_back(-1);
            }
        }
    }

    // A channel moved when its last_time changed since the last look.
    for (size_t k = 0; k < ctrl->joint_animations.size(); k++) {
        const int a = ctrl->joint_animations[k];
        CHECK_RECORD_INDEX(a, animations.size(), "Joint animation index", "controller", ctrl->id,
                           "animations");
        if (animations[a]->last_time != ctrl->joint_animation_times[k]) {
            ctrl->joint_animation_times[k] = animations[a]->last_time;
            geom_object->vertex_data_dirty = true;
        }
    }
    if (!geom_object->vertex_data_dirty) return;

    // vertex_data_dirty stays set: the next draw uploads the new pose.
    skin_mesh(*this, *ctrl, *geom_object);
}
