// The internal scene format: a COLLADA load written in write mode, packed
// into a data file and read back in read mode gives the same records; broken
// or incomplete entries are fatal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "collada/dae_support.h"
#include "support/death.h"
#include "util/data/datafile.h"
#include "util/objects3d/internal_format.h"

namespace {

// Collects entries in write mode, packs them into a temporary data file and
// reads that back in read mode.
void pack_and_reopen(const std::function<void()>& add_entries) {
    data_clear_entries();
    data_mode = DATA_WRITE;
    add_entries();
    char name[] = "/tmp/pluvos_ztl_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    write_datafile_to(name);
    data_clear_entries();
    data_mode = DATA_READ;
    read_datafile_from(name);
    unlink(name);
}

void collada_model(const std::string& path, Objects3D& model) {
    ColladaScene scene;
    load_collada_file(path, scene);
    adopt_collada_scene(scene, model);
}

void expect_matrix(const Matrix4& a, const Matrix4& b) {
    for (int k = 0; k < 16; k++) EXPECT_EQ(a[k], b[k]) << "element " << k;
}

void expect_vector(const Vector4& a, const Vector4& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
}

void expect_matrices(const std::vector<Matrix4>& a, const std::vector<Matrix4>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); k++) expect_matrix(a[k], b[k]);
}

// Field by field: what the format stores is equal, what it does not store
// has the initial value on the read side.
void expect_same_records(const Objects3D& loaded, const Objects3D& read) {
    ASSERT_EQ(loaded.cameras.size(), read.cameras.size());
    for (size_t i = 0; i < loaded.cameras.size(); i++) {
        const Camera &a = *loaded.cameras[i], &b = *read.cameras[i];
        EXPECT_EQ(a.id, b.id);
        expect_matrix(a.view_matrix, b.view_matrix);
        EXPECT_EQ(a.xfov, b.xfov);
        EXPECT_EQ(a.yfov, b.yfov);
        EXPECT_EQ(a.znear, b.znear);
        EXPECT_EQ(a.zfar, b.zfar);
        expect_vector(b.eye, Camera().eye);
    }
    ASSERT_EQ(loaded.lights.size(), read.lights.size());
    for (size_t i = 0; i < loaded.lights.size(); i++) {
        const Light &a = *loaded.lights[i], &b = *read.lights[i];
        EXPECT_EQ(a.id, b.id);
        expect_vector(a.position, b.position);
        expect_matrix(a.view_matrix, b.view_matrix);
        expect_vector(a.spot_direction, b.spot_direction);
        expect_vector(a.ambient, b.ambient);
        expect_vector(a.diffuse, b.diffuse);
        expect_vector(a.specular, b.specular);
        EXPECT_EQ(a.constant_attenuation, b.constant_attenuation);
        EXPECT_EQ(a.linear_attenuation, b.linear_attenuation);
        EXPECT_EQ(a.quadratic_attenuation, b.quadratic_attenuation);
        EXPECT_EQ(a.spot_cutoff, b.spot_cutoff);
        EXPECT_EQ(a.spot_exponent, b.spot_exponent);
        EXPECT_EQ(a.type, b.type);
        expect_matrix(a.projection_matrix, b.projection_matrix);
    }
    ASSERT_EQ(loaded.animations.size(), read.animations.size());
    for (size_t i = 0; i < loaded.animations.size(); i++) {
        const Animation &a = *loaded.animations[i], &b = *read.animations[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.target, b.target);
        EXPECT_EQ(a.type, b.type);
        expect_vector(a.axis, b.axis);
        EXPECT_EQ(a.timeline, b.timeline);
        EXPECT_EQ(a.rotation_amount, b.rotation_amount);
        ASSERT_EQ(a.translation.size(), b.translation.size());
        for (size_t k = 0; k < a.translation.size(); k++) expect_vector(a.translation[k], b.translation[k]);
        expect_matrices(a.matrix, b.matrix);
        EXPECT_EQ(a.interpolation, b.interpolation);
        EXPECT_EQ(a.interpolation_stride, b.interpolation_stride);
    }
    ASSERT_EQ(loaded.materials.size(), read.materials.size());
    for (size_t i = 0; i < loaded.materials.size(); i++) {
        const Material &a = *loaded.materials[i], &b = *read.materials[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.fx, b.fx);
        EXPECT_EQ(a.diff_tex_fname, b.diff_tex_fname);
        expect_vector(a.emission, b.emission);
        expect_vector(a.ambient, b.ambient);
        expect_vector(a.diffuse, b.diffuse);
        expect_vector(a.specular, b.specular);
        expect_vector(a.color_add, b.color_add);
        EXPECT_EQ(a.shininess, b.shininess);
    }
    ASSERT_EQ(loaded.controllers.size(), read.controllers.size());
    for (size_t i = 0; i < loaded.controllers.size(); i++) {
        const Controller &a = *loaded.controllers[i], &b = *read.controllers[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.skin_source, b.skin_source);
        EXPECT_EQ(a.joints, b.joints);
        EXPECT_EQ(a.weights, b.weights);
        EXPECT_EQ(a.vcounts, b.vcounts);
        EXPECT_EQ(a.v, b.v);
        expect_matrices(a.inv_bind_matrices, b.inv_bind_matrices);
        expect_matrix(a.bind_shape_matrix, b.bind_shape_matrix);
        EXPECT_TRUE(b.joint_strings.empty());  // loader bookkeeping, not stored
        EXPECT_TRUE(b.joint_source.empty());
    }
    ASSERT_EQ(loaded.meshes.size(), read.meshes.size());
    for (size_t i = 0; i < loaded.meshes.size(); i++) {
        const Mesh &a = *loaded.meshes[i], &b = *read.meshes[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.vertices, b.vertices);
        EXPECT_EQ(a.normals, b.normals);
        EXPECT_EQ(a.texcoords, b.texcoords);
        EXPECT_EQ(a.vertices_stride, b.vertices_stride);
        EXPECT_EQ(a.normals_stride, b.normals_stride);
        EXPECT_EQ(a.texcoords_stride, b.texcoords_stride);
        EXPECT_EQ(b.offvertex, -1);
        EXPECT_EQ(b.stride, 1);
    }
    ASSERT_EQ(loaded.geom_objects.size(), read.geom_objects.size());
    for (size_t i = 0; i < loaded.geom_objects.size(); i++) {
        const GeomObject &a = *loaded.geom_objects[i], &b = *read.geom_objects[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.material, b.material);
        EXPECT_EQ(a.ivertices, b.ivertices);
        EXPECT_EQ(a.inormals, b.inormals);
        EXPECT_EQ(a.itexcoords, b.itexcoords);
        EXPECT_EQ(a.mesh_id, b.mesh_id);
        EXPECT_EQ(a.material_index, b.material_index);
        EXPECT_EQ(a.textured, b.textured);
        EXPECT_EQ(b.mesh_ptr, read.meshes[b.mesh_id].get());
        EXPECT_EQ(a.vertices_clean, b.vertices_clean);
        EXPECT_EQ(a.normals_clean, b.normals_clean);
        EXPECT_EQ(a.normals_from_vertex, b.normals_from_vertex);
    }
    ASSERT_EQ(loaded.nodes.size(), read.nodes.size());
    for (size_t i = 0; i < loaded.nodes.size(); i++) {
        const Node &a = *loaded.nodes[i], &b = *read.nodes[i];
        EXPECT_EQ(a.id, b.id);
        expect_matrix(a.matrix, b.matrix);
        EXPECT_EQ(a.joint_depth, b.joint_depth);
        EXPECT_EQ(a.parent, b.parent);
        EXPECT_EQ(a.this_index, b.this_index);
        EXPECT_EQ(a.children, b.children);
        EXPECT_EQ(a.objects, b.objects);
        EXPECT_EQ(a.controllers, b.controllers);
        EXPECT_EQ(a.animations, b.animations);
        EXPECT_EQ(a.cameras, b.cameras);
        EXPECT_EQ(a.lights, b.lights);
    }
    EXPECT_EQ(read.master_node, read.nodes[0].get());
}

class RoundTrip : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(RoundTrip, ReadModeGivesTheColladaLoadsRecords) {
    const std::string path = collada_fixture(GetParam());
    pack_and_reopen([&] {
        Objects3D written;
        collada_model(path, written);
        write_internal(written, path.c_str());
    });
    Objects3D loaded, read, again;
    collada_model(path, loaded);
    read_internal(read, path.c_str());
    expect_same_records(loaded, read);
    // The same entries build a second, independent model.
    read_internal(again, path.c_str());
    expect_same_records(loaded, again);
    EXPECT_NE(again.nodes[0].get(), read.nodes[0].get());
    data_clear_entries();
    data_mode = DATA_LOOSE;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, ::testing::Values("scene.dae", "skinned.dae"));

namespace {

const char* const kPath = "data/test/model.dae";

// A small model built in code: master node, node "Hip" with a camera, a
// light, a translation channel and a one-triangle mesh.
void small_model(Objects3D& model) {
    model.nodes.emplace_back(new Node());
    model.nodes[0]->id = "Master node";
    model.nodes[0]->this_index = 0;
    model.nodes.emplace_back(new Node());
    Node& hip = *model.nodes[1];
    hip.id = "Hip";
    hip.parent = 0;
    hip.this_index = 1;
    model.nodes[0]->children.push_back(1);
    model.cameras.emplace_back(new Camera());
    model.cameras[0]->id = "BigCam";
    hip.cameras.push_back(0);
    model.animations.emplace_back(new Animation());
    Animation& move = *model.animations[0];
    move.type = ANIMATION_TRANSLATION;
    move.timeline = {0};
    move.translation = {Vector4{3, 4, 5, 7}};
    move.interpolation = {1};
    model.materials.emplace_back(new Material());
    model.meshes.emplace_back(new Mesh());
    model.meshes[0]->vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    model.meshes[0]->vertices_stride = 3;
    model.geom_objects.emplace_back(new GeomObject());
    GeomObject& tri = *model.geom_objects[0];
    tri.ivertices = {0, 1, 2};
    tri.mesh_id = 0;
    tri.mesh_ptr = model.meshes[0].get();
    hip.objects.push_back(0);
    model.master_node = model.nodes[0].get();
}

// Packs the small model, after `tamper` has changed it or added entries of
// its own first (write_internal then skips those names as duplicates).
void pack_small_model(const std::function<void(Objects3D&)>& tamper) {
    pack_and_reopen([&] {
        Objects3D model;
        small_model(model);
        tamper(model);
        write_internal(model, kPath);
    });
}

}  // namespace

TEST(InternalFormat, LowerCaseRulesEmptyKindsAndVectorW) {
    pack_small_model([](Objects3D&) {});
    Objects3D read;
    read_internal(read, kPath);
    EXPECT_EQ(read.cameras[0]->id, "bigcam");  // camera ids are lowered on reading
    EXPECT_EQ(read.nodes[1]->id, "Hip");       // other strings kept as stored
    EXPECT_TRUE(read.lights.empty());
    const Animation& move = *read.animations[0];
    EXPECT_TRUE(move.rotation_amount.empty());
    EXPECT_TRUE(move.matrix.empty());
    ASSERT_EQ(move.translation.size(), 1u);
    expect_vector(move.translation[0], Vector4{3, 4, 5, 1});  // w is not stored
    int size = -1;
    free(get_data("data/test/model.dae.anim0matrix", &size));
    EXPECT_EQ(size, 0);
    free(get_data("data/test/model.dae.light0id", &size));
    data_clear_entries();
    data_mode = DATA_LOOSE;
}

TEST(InternalFormat, BrokenEntriesAreFatal) {
    struct Case {
        const char* name;
        std::function<void(Objects3D&)> tamper;
        std::string message;
        const char* read_path = nullptr;  // the scene read back, kPath when null
    };
    const Case cases[] = {
        {"no header", [](Objects3D&) {}, "main_buffer is NULL", "data/test/other.dae"},
        {"short header",
         [](Objects3D&) {
             const int counts[7] = {1, 0, 1, 1, 0, 1, 1};
             add_data(counts, kPath, (int)sizeof(counts));
         },
         "Header data/test/model.dae in the data file has 28 bytes, 32 expected"},
        {"missing field entry",
         [](Objects3D&) {
             const int counts[8] = {2, 0, 1, 1, 0, 1, 1, 2};
             add_data(counts, kPath, (int)sizeof(counts));
         },
         "Entry data/test/model.dae.cam1id is missing from the data file"},
        {"light block of 96 bytes",
         [](Objects3D& model) {
             model.lights.emplace_back(new Light());
             char block[96] = {0};
             add_data(block, "data/test/model.dae.light0", 96);
         },
         "Failed assert pos == buffer_size\n pos is 100\n buffer_size is 96"},
        {"mesh id past the meshes", [](Objects3D& model) { model.geom_objects[0]->mesh_id = 1; },
         "Failed assert meshes.size() > (u32)newobj->mesh_id"},
        {"negative mesh id", [](Objects3D& model) { model.geom_objects[0]->mesh_id = -1; },
         "Failed assert newobj->mesh_id >= 0"},
        {"vertex index past the mesh", [](Objects3D& model) { model.geom_objects[0]->ivertices[2] = 3; },
         "Vertex index 3 in geom object 0 () of data/test/model.dae in the data file is out of "
         "range for 3 vertices"},
        {"child index past the nodes", [](Objects3D& model) { model.nodes[1]->children.push_back(5); },
         "Child index 5 of node \"Hip\" is out of range for 2 nodes"},
        {"camera index past the cameras", [](Objects3D& model) { model.nodes[1]->cameras[0] = 1; },
         "Camera index 1 of node \"Hip\" is out of range for 1 cameras"},
        {"parent after the node", [](Objects3D& model) { model.nodes[1]->parent = 1; },
         "Node 1 (Hip) of data/test/model.dae in the data file has the parent 1"},
        {"material index past the materials",
         [](Objects3D& model) { model.geom_objects[0]->material_index = 4; },
         "Material index 4 of object \"\" is out of range for 1 materials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pack_small_model(c.tamper);
        Objects3D read;
        EXPECT_FATAL(read_internal(read, c.read_path ? c.read_path : kPath), c.message);
    }
    data_clear_entries();
    data_mode = DATA_LOOSE;
}
