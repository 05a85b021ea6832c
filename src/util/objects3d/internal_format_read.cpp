// Reading a scene in the internal format: the header's counts, then per
// kind and per record the field entries and the block; afterwards every
// index read is checked against the lists it refers to, as a COLLADA load
// checks them, and the skinned objects are prepared.
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/data/datafile.h"
#include "util/objects3d/internal_format.h"
#include "util/objects3d/objects3d.h"
#include "util/objects3d/record_index.h"
#include "util/objects3d/scene_checks.h"
#include "util/util/fatal.h"

namespace {

// Takes floats or int32s from a block that has been size-checked.
struct BlockReader {
    // Borrowed from the EntryReader that made this reader and freed by its destructor, so a
    // BlockReader must not be used after that EntryReader is gone.
    const char* buf;
    int pos = 0;
    // No bounds are tested here: block() has already matched the entry's size to the layout, so
    // the reads after it must add up to no more than that size. memcpy is used because the buffer
    // is plain bytes and need not be aligned for floats.
    void floats(float* values, int count) {
        memcpy(values, buf + pos, sizeof(float) * count);
        pos += (int)sizeof(float) * count;
    }
    float f() {
        float value;
        floats(&value, 1);
        return value;
    }
    int i() {
        int value;
        memcpy(&value, buf + pos, sizeof(int));
        pos += (int)sizeof(int);
        return value;
    }
    Vector4 rgba() {
        float v[4];
        floats(v, 4);
        return Vector4{v[0], v[1], v[2], v[3]};
    }
    // Takes 12 bytes, not 16: the fourth component is not in the block and is set to 1. Using
    // rgba() in its place would shift every later field by 4 bytes.
    Vector4 xyz() {
        float v[3];
        floats(v, 3);
        return Vector4{v[0], v[1], v[2], 1};
    }
};

// Fetches the entries of one record by name. The prefix is path, dot, tag and index, and a field
// follows it with no separator: path "s", tag "cam", index 2 and field "id" give "s.cam2id". Field
// entries are copied out and freed at once, while the block's buffer is kept until the destructor
// because BlockReader reads from it in place.
class EntryReader {
  public:
    EntryReader(const char* path, const char* tag, size_t index)
        : prefix_(std::string(path) + "." + tag + std::to_string(index)) {}
    // A reader whose block() was never called still holds nullptr here, which free() accepts. Only
    // one buffer is remembered, so block() is to be called once per reader.
    ~EntryReader() { free(buf_); }

    std::string string(const char* field) {
        int size = 0;
        // strnlen keeps the scan inside the entry even when no zero byte is stored. For "ab" the
        // entry has 3 bytes and the result has 2 characters.
        char* data = fetch(field, &size);
        // The text up to its zero byte (or the whole entry when it has none).
        const std::string value(data, strnlen(data, (size_t)size));
        free(data);
        return value;
    }
    template <typename T>
    void list(const char* field, std::vector<T>& out) {
        int size = 0;
        char* data = fetch(field, &size);
        // The element count comes from the entry's size alone, and the division drops a partial
        // element: 10 bytes of ints give 2 elements. Any previous content of `out` is replaced.
        const size_t count = (size_t)size / sizeof(T);
        out.resize(count);
        if (count) memcpy(out.data(), data, count * sizeof(T));
        free(data);
    }
    void vectors(const char* field, std::vector<Vector4>& out) {
        std::vector<float> values;
        list(field, values);
        // The bound k + 3 drops an incomplete triple at the end, so 7 floats give 2 vectors.
        // Vectors are appended to `out`, which starts empty because each record has just been
        // constructed.
        for (size_t k = 0; k + 3 <= values.size(); k += 3)
            out.push_back(Vector4{values[k], values[k + 1], values[k + 2], 1});
    }
    void matrices(const char* field, std::vector<Matrix4>& out) {
        std::vector<float> values;
        list(field, values);
        // Each matrix takes 16 floats, the 64 bytes copied below. The bound keeps that copy inside
        // `values`: with 40 floats, k is 0 and 16, and the last 8 floats are ignored.
        for (size_t k = 0; k + 16 <= values.size(); k += 16) {
            Matrix4 m;
            memcpy(m.m, values.data() + k, 64);
            out.push_back(m);
        }
    }
    // The record's block, which must be exactly `buffer_size` bytes.
    BlockReader block(int buffer_size) {
        // The block is stored under the bare prefix, without a field name. An exact size match is
        // what allows BlockReader to go without bounds checks. In the message, pos is the size the
        // layout expects and buffer_size is the size of the entry found.
        int size = 0;
        char* buf = get_data(prefix_.c_str(), &size);
        FATAL_IF_NULL(buf);
        buf_ = buf;
        const int pos = buffer_size;
        if (pos != size)
            FATAL("Failed assert pos == buffer_size\n pos is %i\n buffer_size is %i", pos, size);
        return BlockReader{buf_};
    }

  private:
    // The writer stores every field, an empty list as 0 bytes; a missing
    // entry means the data file does not hold this scene as written.
    char* fetch(const char* field, int* size) {
        // The caller owns the returned buffer and must free() it. An empty list has to arrive as a
        // non-null pointer with size 0, because null is taken as a missing entry.
        const std::string name = prefix_ + field;
        char* data = get_data(name.c_str(), size);
        if (!data) FATAL("Entry %s is missing from the data file", name.c_str());
        return data;
    }
    std::string prefix_;
    char* buf_ = nullptr;
};

std::string lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char& c : text) c = (char)tolower((unsigned char)c);
    return text;
}

// The 80 bytes are a matrix of 16 floats (64) and four single floats (16). Like every reader
// below, it must take the fields in the order its counterpart in the writer packs them, since the
// block holds no field names. The id is lower-cased here, whatever case was stored.
void read_camera(Objects3D& scene, const char* path, size_t index) {
    std::unique_ptr<Camera> camera(new Camera());
    EntryReader entries(path, "cam", index);
    camera->id = lower(entries.string("id"));
    BlockReader b = entries.block(80);
    b.floats(camera->view_matrix.m, 16);
    camera->xfov = b.f();
    camera->yfov = b.f();
    camera->znear = b.f();
    camera->zfar = b.f();
    scene.cameras.push_back(std::move(camera));
}

// The 100 bytes are the position (16), the direction (12), three colours (48), five floats (20)
// and the type (4).
void read_light(Objects3D& scene, const char* path, size_t index) {
    std::unique_ptr<Light> light(new Light());
    EntryReader entries(path, "light", index);
    light->set_id(entries.string("id"));
    BlockReader b = entries.block(100);
    // The position keeps its stored fourth component, while the direction's is not stored and
    // comes back as 1.
    light->position = b.rgba();
    light->spot_direction = b.xyz();
    light->ambient = b.rgba();
    light->diffuse = b.rgba();
    light->specular = b.rgba();
    light->constant_attenuation = b.f();
    light->linear_attenuation = b.f();
    light->quadratic_attenuation = b.f();
    light->spot_cutoff = b.f();
    light->spot_exponent = b.f();
    light->type = b.i();
    light->set_position(light->position.x, light->position.y, light->position.z);
    scene.lights.push_back(std::move(light));
}

// The block holds the type (4 bytes), the axis (12) and the interpolation stride (4), 20 in all.
// The keyframe lists vary in length, so each has its own entry.
void read_animation(Objects3D& scene, const char* path, size_t index) {
    std::unique_ptr<Animation> animation(new Animation());
    EntryReader entries(path, "anim", index);
    animation->id = entries.string("id");
    animation->target = entries.string("target");
    entries.list("timeline", animation->timeline);
    entries.list("rotation_amount", animation->rotation_amount);
    entries.vectors("translation", animation->translation);
    entries.matrices("matrix", animation->matrix);
    entries.list("interpolation", animation->interpolation);
    BlockReader b = entries.block(20);
    animation->type = b.i();
    animation->axis = b.xyz();
    animation->interpolation_stride = b.i();
    scene.animations.push_back(std::move(animation));
}

// Five colours of 16 bytes and the shininess make 84 bytes. Only the texture's file name is
// restored.
void read_material(Objects3D& scene, const char* path, size_t index) {
    std::unique_ptr<Material> material(new Material());
    EntryReader entries(path, "material", index);
    material->id = entries.string("id");
    material->fx = entries.string("fx");
    material->diff_tex_fname = entries.string("diff_tex_fname");
    BlockReader b = entries.block(84);
    material->emission = b.rgba();
    material->ambient = b.rgba();
    material->diffuse = b.rgba();
    material->specular = b.rgba();
    material->color_add = b.rgba();
    material->shininess = b.f();
    scene.materials.push_back(std::move(material));
}

// The joints are node indices, and nodes are read after controllers, so they cannot be checked
// yet; check_indices does it once all lists are filled.
void read_controller(Objects3D& scene, const char* path, size_t index) {
    std::unique_ptr<Controller> controller(new Controller());
    EntryReader entries(path, "controller", index);
    controller->id = entries.string("id");
    controller->skin_source = entries.string("skin_source");
    entries.list("joints", controller->joints);
    entries.list("weights", controller->weights);
    entries.list("vcounts", controller->vcounts);
    entries.list("v", controller->v);
    entries.matrices("inv_bind_matrices", controller->inv_bind_matrices);
    BlockReader b = entries.block(64);
    b.floats(controller->bind_shape_matrix.m, 16);
    scene.controllers.push_back(std::move(controller));
}

// The block is three int32 strides, 12 bytes. The source names and corner offsets used while
// loading are not stored and keep their initial values, such as -1 for the offsets.
void read_mesh(Objects3D& scene, const char* path, size_t index) {
    std::unique_ptr<Mesh> mesh(new Mesh());
    EntryReader entries(path, "mesh", index);
    mesh->id = entries.string("id");
    entries.list("vertices", mesh->vertices);
    entries.list("normals", mesh->normals);
    entries.list("texcoords", mesh->texcoords);
    BlockReader b = entries.block(12);
    mesh->vertices_stride = b.i();
    mesh->normals_stride = b.i();
    mesh->texcoords_stride = b.i();
    scene.meshes.push_back(std::move(mesh));
}

// Needs the meshes to be read already, because the mesh pointer is looked up here.
void read_geom_object(Objects3D& scene, const char* path, size_t index) {
    std::unique_ptr<GeomObject> newobj(new GeomObject());
    EntryReader entries(path, "geom_object", index);
    newobj->id = entries.string("id");
    newobj->material = entries.string("material");
    entries.list("ivertices", newobj->ivertices);
    entries.list("inormals", newobj->inormals);
    entries.list("itexcoords", newobj->itexcoords);
    BlockReader b = entries.block(12);
    newobj->mesh_id = b.i();
    newobj->material_index = b.i();
    newobj->textured = b.i() != 0;
    // This index is checked at once, not in check_indices, because it is used two statements
    // below. With 3 meshes, 0 to 2 pass.
    FATAL_ASSERT(newobj->mesh_id >= 0);
    if (scene.meshes.size() <= (size_t)newobj->mesh_id)
        FATAL("Failed assert meshes.size() > (u32)newobj->mesh_id");
    // The pointer is to the Mesh itself, which its unique_ptr owns, so it would stay valid even if
    // the vector of meshes were reallocated.
    newobj->mesh_ptr = scene.meshes[newobj->mesh_id].get();
    scene.geom_objects.push_back(std::move(newobj));
}

// The 76 bytes are the matrix (64) and three int32s. Children may have higher indices than this
// node, so nothing can be checked until every node has been read.
void read_node(Objects3D& scene, const char* path, size_t index) {
    std::unique_ptr<Node> node(new Node());
    EntryReader entries(path, "node", index);
    node->id = entries.string("id");
    entries.list("children", node->children);
    entries.list("objects", node->objects);
    entries.list("controllers", node->controllers);
    entries.list("animations", node->animations);
    entries.list("cameras", node->cameras);
    entries.list("lights", node->lights);
    BlockReader b = entries.block(76);
    b.floats(node->matrix.m, 16);
    node->joint_depth = b.i();
    node->parent = b.i();
    node->this_index = b.i();
    scene.nodes.push_back(std::move(node));
}

void check_list(const std::vector<int>& list, size_t count, const char* what, const Node& node,
                const char* entries) {
    for (int index : list) CHECK_RECORD_INDEX(index, count, what, "node", node.id, entries);
}

// Every index read refers to an entry of its list, as after a COLLADA load.
void check_indices(const Objects3D& scene, const char* path) {
    for (size_t i = 0; i < scene.geom_objects.size(); i++) {
        const GeomObject& object = *scene.geom_objects[i];
        const std::string where = "geom object " + std::to_string(i) + " (" + object.id + ") of " +
                                  path + " in the data file";
        // Passing through here is what lets later code use the object's indices without testing
        // them again; it relies on mesh_ptr having been set by read_geom_object.
        check_object_indices(object, where.c_str());
        CHECK_RECORD_INDEX(object.material_index, scene.materials.size(), "Material index",
                           "object", object.id, "materials");
    }
    for (size_t i = 0; i < scene.controllers.size(); i++) {
        const Controller& controller = *scene.controllers[i];
        const std::string where = "controller " + std::to_string(i) + " (" + controller.id + ") of " +
                                  path + " in the data file";
        check_influences(controller, where.c_str());
        // Joints are indices into the scene's nodes, not into a list of the controller's own.
        for (int joint : controller.joints)
            CHECK_RECORD_INDEX(joint, scene.nodes.size(), "Joint node index", "controller",
                               controller.id, "nodes");
    }
    for (size_t i = 0; i < scene.nodes.size(); i++) {
        const Node& node = *scene.nodes[i];
        // Node 3 must hold the index 3 and, by the test below, a parent from 0 to 2. As each
        // parent has a lower index than its child, following parents from any node ends at node 0
        // and cannot loop.
        if (node.this_index != (int)i)
            FATAL("Node %zu (%s) of %s in the data file has the index %i", i, node.id.c_str(), path,
                  node.this_index);
        // The master node alone has no parent; every other one comes after its parent.
        if (i == 0 ? node.parent != -1 : (node.parent < 0 || (size_t)node.parent >= i))
            FATAL("Node %zu (%s) of %s in the data file has the parent %i", i, node.id.c_str(),
                  path, node.parent);
        check_list(node.children, scene.nodes.size(), "Child index", node, "nodes");
        check_list(node.objects, scene.geom_objects.size(), "Object index", node, "objects");
        check_list(node.controllers, scene.controllers.size(), "Controller index", node,
                   "controllers");
        check_list(node.animations, scene.animations.size(), "Animation index", node, "animations");
        check_list(node.cameras, scene.cameras.size(), "Camera index", node, "cameras");
        check_list(node.lights, scene.lights.size(), "Light index", node, "lights");
    }
}

template <typename F>
void read_kind(Objects3D& scene, const char* path, int count, F read) {
    // The index serves both as part of the entry name and as the record's position in its list,
    // because each reader appends exactly one record to a list that started empty. A count of 0
    // reads nothing.
    for (int i = 0; i < count; i++) read(scene, path, (size_t)i);
}

}  // namespace

// Reads the header, then the records, then checks, and only then links and prepares. The checks
// must come before the last loop, which uses the nodes' object indices directly.
void read_internal(Objects3D& scene, const char* path) {
    int size = 0;
    char* main_buffer = get_data(path, &size);
    FATAL_IF_NULL(main_buffer);
    int counts[8];
    // The counts are copied only from a header of at least 8 x 4 = 32 bytes. A shorter one leaves
    // them unset, and the FATAL below stops before they are used.
    if (size >= 32) memcpy(counts, main_buffer, sizeof(counts));
    free(main_buffer);
    if (size < 32)
        FATAL("Header %s in the data file has %i bytes, 32 expected", path, size);

    // The positions in `counts` follow the order of the header that write_internal packs. Meshes
    // must stay ahead of geom objects, which look up their mesh while being read.
    read_kind(scene, path, counts[0], read_camera);
    read_kind(scene, path, counts[1], read_light);
    read_kind(scene, path, counts[2], read_animation);
    read_kind(scene, path, counts[3], read_material);
    read_kind(scene, path, counts[4], read_controller);
    read_kind(scene, path, counts[5], read_mesh);
    read_kind(scene, path, counts[6], read_geom_object);
    read_kind(scene, path, counts[7], read_node);

    if (scene.nodes.empty()) FATAL("Scene %s in the data file has no nodes", path);
    check_indices(scene, path);
    // A plain pointer to the first node, which `nodes` goes on owning.
    scene.master_node = scene.nodes[0].get();
    for (const std::unique_ptr<Node>& node : scene.nodes) {
        // Only objects of nodes with a controller are skinned and need a rest pose. An object
        // listed by several such nodes is prepared once, since a repeated prepare_skinning call
        // does nothing.
        if (node->controllers.empty()) continue;
        for (int object : node->objects) scene.geom_objects[object]->prepare_skinning();
    }
}
