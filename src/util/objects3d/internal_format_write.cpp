// Writing a scene in the internal format: the header, then per kind and per
// record the field entries in their fixed order and the record's block.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util/data/datafile.h"
#include "util/objects3d/internal_format.h"
#include "util/objects3d/objects3d.h"
#include "util/util/fatal.h"

namespace {

// A record's fixed-size block being packed: `size` bytes filled in order
// with floats and int32s. Packing past the end, or handing over a block with
// bytes left unfilled, is a fatal error (a layout fault, never bad input).
struct BlockWriter {
    // Allocated at its full size from the start, so `pos`, not the vector's size, tells how much
    // has been packed.
    std::vector<char> buf;
    int pos = 0;
    explicit BlockWriter(int size) : buf(size) {}
    void bytes(const void* values, int count) {
        // Tested before the copy, so nothing is written past the buffer. In a 12-byte block a
        // fourth int would reach 16 and end here; the message gives the position that would have
        // been reached.
        if (pos + count > (int)buf.size())
            FATAL("Failed assert pos <= buf_size\n pos is %i\n buf_size is %i", pos + count,
                  (int)buf.size());
        memcpy(buf.data() + pos, values, count);
        pos += count;
    }
    void floats(const float* values, int count) { bytes(values, (int)sizeof(float) * count); }
    void f(float value) { floats(&value, 1); }
    void i(int value) { bytes(&value, (int)sizeof(int)); }
    void rgba(const Vector4& v) {
        const float values[4] = {v.x, v.y, v.z, v.w};
        floats(values, 4);
    }
    // Drops w and packs 12 bytes, which BlockReader::xyz reads back with w set to 1. Values whose
    // w matters go through rgba.
    void xyz(const Vector4& v) {
        const float values[3] = {v.x, v.y, v.z};
        floats(values, 3);
    }
};

// Adds the entries of one record under the names EntryReader looks up. Tags and field names must
// match the reader's letter for letter, because it treats a missing entry as fatal.
class EntryWriter {
  public:
    EntryWriter(const char* path, const char* tag, size_t index)
        : prefix_(std::string(path) + "." + tag + std::to_string(index)) {}

    void string(const char* field, const std::string& value) {
        // The extra byte is the terminating zero, so an empty string is an entry of 1 byte.
        add_data(value.c_str(), name(field).c_str(), (int)value.size() + 1);
    }
    template <typename T>
    void list(const char* field, const std::vector<T>& values) {
        static_assert(sizeof(T) == 4, "ints and floats are stored as 4 bytes");
        // An empty list is still added, as 0 bytes, because the reader expects an entry for every
        // field. The size is the only record of the element count: 5 ints give 20 bytes, and the
        // reader divides by 4.
        add_data(values.data(), name(field).c_str(), (int)(values.size() * sizeof(T)));
    }
    void vectors(const char* field, const std::vector<Vector4>& values) {
        // One byte more than needed, so an empty list still gets a buffer.
        float* temp_buffer = (float*)malloc(values.size() * 12 + 1);
        FATAL_IF_NULL(temp_buffer);
        // Packs three of the four components without gaps, which is why these lists cannot go
        // through list(). Vector k starts at float 3 * k, so the second one fills elements 3, 4
        // and 5, and two vectors make 24 bytes.
        for (size_t k = 0; k < values.size(); k++) {
            temp_buffer[3 * k] = values[k].x;
            temp_buffer[3 * k + 1] = values[k].y;
            temp_buffer[3 * k + 2] = values[k].z;
        }
        add_data(temp_buffer, name(field).c_str(), (int)(values.size() * 12));
        free(temp_buffer);
    }
    void matrices(const char* field, const std::vector<Matrix4>& values) {
        // The spare byte has the same purpose as in vectors(): malloc(0) may return null, which
        // the check below would take for a failure.
        float* temp_buffer = (float*)malloc(values.size() * 64 + 1);
        FATAL_IF_NULL(temp_buffer);
        // The offset counts floats while the size counts bytes: matrix 2 starts at float 32, which
        // is byte 128.
        for (size_t k = 0; k < values.size(); k++) memcpy(temp_buffer + 16 * k, values[k].m, 64);
        add_data(temp_buffer, name(field).c_str(), (int)(values.size() * 64));
        free(temp_buffer);
    }
    void block(const BlockWriter& b) {
        const int pos = b.pos, buf_size = (int)b.buf.size();
        // Catches a layout whose size and fields disagree. A camera block with one float left out
        // would stop at 76 of 80 bytes here, before it could be stored and misread.
        if (pos != buf_size)
            FATAL("Failed assert pos == buf_size\n pos is %i\n buf_size is %i", pos, buf_size);
        add_data(b.buf.data(), prefix_.c_str(), buf_size);
    }

  private:
    // No separator is needed between index and field: the fields used here start with a letter, so
    // "cam1" followed by "id" cannot be mistaken for a name of record 10.
    std::string name(const char* field) const { return prefix_ + field; }
    std::string prefix_;
};

// The size given to BlockWriter must equal both the sum of the fields packed and the size
// read_camera passes to block(): 16 + 4 floats, 80 bytes. A field added or moved here has to
// change in the reader too; the same holds for each pair below.
void write_camera(const Camera& camera, const char* path, size_t index) {
    EntryWriter entries(path, "cam", index);
    entries.string("id", camera.id);
    BlockWriter b(80);
    b.floats(camera.view_matrix.m, 16);
    b.f(camera.xfov);
    b.f(camera.yfov);
    b.f(camera.znear);
    b.f(camera.zfar);
    entries.block(b);
}

void write_light(const Light& light, const char* path, size_t index) {
    EntryWriter entries(path, "light", index);
    entries.string("id", light.id);
    BlockWriter b(100);
    // Stored with its w, unlike the direction after it, so the two take 16 and 12 bytes of the
    // 100.
    b.rgba(light.position);
    b.xyz(light.spot_direction);
    b.rgba(light.ambient);
    b.rgba(light.diffuse);
    b.rgba(light.specular);
    b.f(light.constant_attenuation);
    b.f(light.linear_attenuation);
    b.f(light.quadratic_attenuation);
    b.f(light.spot_cutoff);
    b.f(light.spot_exponent);
    b.i(light.type);
    entries.block(b);
}

void write_animation(const Animation& animation, const char* path, size_t index) {
    EntryWriter entries(path, "anim", index);
    entries.string("id", animation.id);
    entries.string("target", animation.target);
    entries.list("timeline", animation.timeline);
    entries.list("rotation_amount", animation.rotation_amount);
    entries.vectors("translation", animation.translation);
    entries.matrices("matrix", animation.matrix);
    entries.list("interpolation", animation.interpolation);
    BlockWriter b(20);
    b.i(animation.type);
    b.xyz(animation.axis);
    b.i(animation.interpolation_stride);
    entries.block(b);
}

// The texture is represented by its file name alone; no image data or texture handle is stored.
void write_material(const Material& material, const char* path, size_t index) {
    EntryWriter entries(path, "material", index);
    entries.string("id", material.id);
    entries.string("fx", material.fx);
    entries.string("diff_tex_fname", material.diff_tex_fname);
    BlockWriter b(84);
    b.rgba(material.emission);
    b.rgba(material.ambient);
    b.rgba(material.diffuse);
    b.rgba(material.specular);
    b.rgba(material.color_add);
    b.f(material.shininess);
    entries.block(b);
}

// The joints are stored as node indices, so they stay meaningful only because nodes are written
// and read back in list order.
void write_controller(const Controller& controller, const char* path, size_t index) {
    EntryWriter entries(path, "controller", index);
    entries.string("id", controller.id);
    entries.string("skin_source", controller.skin_source);
    entries.list("joints", controller.joints);
    entries.list("weights", controller.weights);
    entries.list("vcounts", controller.vcounts);
    entries.list("v", controller.v);
    entries.matrices("inv_bind_matrices", controller.inv_bind_matrices);
    BlockWriter b(64);
    b.floats(controller.bind_shape_matrix.m, 16);
    entries.block(b);
}

// Stores the vertices and normals as they are at this moment. Skinning overwrites them in place,
// so the scene must be written before it is posed; otherwise the pose would be read back as the
// rest pose.
void write_mesh(const Mesh& mesh, const char* path, size_t index) {
    EntryWriter entries(path, "mesh", index);
    entries.string("id", mesh.id);
    entries.list("vertices", mesh.vertices);
    entries.list("normals", mesh.normals);
    entries.list("texcoords", mesh.texcoords);
    BlockWriter b(12);
    b.i(mesh.vertices_stride);
    b.i(mesh.normals_stride);
    b.i(mesh.texcoords_stride);
    entries.block(b);
}

// The mesh is stored by its index, from which the reader restores the pointer. The bool is widened
// to an int32 of 0 or 1, giving a block of three ints.
void write_geom_object(const GeomObject& object, const char* path, size_t index) {
    EntryWriter entries(path, "geom_object", index);
    entries.string("id", object.id);
    entries.string("material", object.material);
    entries.list("ivertices", object.ivertices);
    entries.list("inormals", object.inormals);
    entries.list("itexcoords", object.itexcoords);
    BlockWriter b(12);
    b.i(object.mesh_id);
    b.i(object.material_index);
    b.i(object.textured ? 1 : 0);
    entries.block(b);
}

// Links to other records are stored as indices, so the six lists need no translation. The block is
// the matrix (64 bytes) and three ints, 76 in all.
void write_node(const Node& node, const char* path, size_t index) {
    EntryWriter entries(path, "node", index);
    entries.string("id", node.id);
    entries.list("children", node.children);
    entries.list("objects", node.objects);
    entries.list("controllers", node.controllers);
    entries.list("animations", node.animations);
    entries.list("cameras", node.cameras);
    entries.list("lights", node.lights);
    BlockWriter b(76);
    b.floats(node.matrix.m, 16);
    b.i(node.joint_depth);
    b.i(node.parent);
    b.i(node.this_index);
    entries.block(b);
}

template <typename T, typename F>
void write_all(const std::vector<std::unique_ptr<T>>& records, const char* path, F write) {
    // Record i gets the number i in its entry names, which keeps every stored index pointing to
    // the same record after reading.
    for (size_t i = 0; i < records.size(); i++) write(*records[i], path, i);
}

}  // namespace

void write_internal(const Objects3D& scene, const char* path) {
    // The order of these counts is the layout of the header: read_internal picks them by position,
    // so swapping two here would make it read the wrong number of records of both kinds.
    const int header[8] = {(int)scene.cameras.size(),     (int)scene.lights.size(),
                           (int)scene.animations.size(),  (int)scene.materials.size(),
                           (int)scene.controllers.size(), (int)scene.meshes.size(),
                           (int)scene.geom_objects.size(), (int)scene.nodes.size()};
    // The header goes under the path itself with no suffix, 8 x 4 = 32 bytes, the least size the
    // reader accepts.
    add_data(header, path, (int)sizeof(header));
    write_all(scene.cameras, path, write_camera);
    write_all(scene.lights, path, write_light);
    write_all(scene.animations, path, write_animation);
    write_all(scene.materials, path, write_material);
    write_all(scene.controllers, path, write_controller);
    write_all(scene.meshes, path, write_mesh);
    write_all(scene.geom_objects, path, write_geom_object);
    write_all(scene.nodes, path, write_node);
}
