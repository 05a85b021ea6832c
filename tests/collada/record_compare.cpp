// The internal format round trip shared by the COLLADA tests.
#include "collada/record_compare.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "collada/dae_support.h"
#include "util/data/datafile.h"

// Collects entries in write mode, packs them into a temporary data file and
// reads that back in read mode.
void pack_and_reopen(const std::function<void()>& add_entries) {
    // Entries left over from an earlier test would otherwise be packed along with the new ones, so
    // the table is emptied before anything is added.
    data_clear_entries();
    data_mode = DATA_WRITE;
    add_entries();
    // mkstemp writes the unique name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char name[] = "/tmp/pluvos_ztl_XXXXXX";
    const int fd = mkstemp(name);
    // A failed ASSERT returns from this function only: the caller goes on, with the mode still at
    // DATA_WRITE.
    ASSERT_GE(fd, 0);
    // Only the unique name is wanted, since write_datafile_to takes a path; the descriptor would
    // otherwise stay open for the rest of the run.
    close(fd);
    write_datafile_to(name);
    // Without this second clear, the entries collected for writing could answer the later lookups,
    // and a test would pass without proving that anything came back from the file.
    data_clear_entries();
    data_mode = DATA_READ;
    read_datafile_from(name);
    // The name is gone when this returns, so callers can use the entries but not open the data
    // file again.
    unlink(name);
}

void collada_model(const std::string& path, Objects3D& model) {
    // The scene is a local that ends with this function, so the model must hold nothing that
    // points into it after the adoption.
    ColladaScene scene;
    load_collada_file(path, scene);
    adopt_collada_scene(scene, model);
}

// Elements are compared with ==, without a tolerance, because storing and reading must not change
// a value at all. A NaN would therefore fail even against itself.
void expect_matrix(const Matrix4& a, const Matrix4& b) {
    for (int k = 0; k < 16; k++) EXPECT_EQ(a[k], b[k]) << "element " << k;
}

void expect_vector(const Vector4& a, const Vector4& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
}

namespace {

// The sizes are asserted first because the loop indexes both lists by the first one's size: with 3
// matrices against 2 it would read b[2], past the end. The ASSERT leaves only this helper, so the
// calling comparison continues with its next field.
void expect_matrices(const std::vector<Matrix4>& a, const std::vector<Matrix4>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); k++) expect_matrix(a[k], b[k]);
}

}  // namespace

// Records are paired by their index, so their order has to survive the round trip as well as their
// content. A different count ends the whole comparison, as the loops index both sides, and the
// lists after it are not looked at. Differing fields only record a failure, so one run can show
// several. A field newly added to the format has to be added here by hand, or it goes unchecked.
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
        // Only the read side is examined: its eye must equal that of a default-constructed Camera,
        // whatever value the loaded camera has.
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
        // This ASSERT stands in the function itself, so a different number of translations skips
        // the remaining animations and all the lists below, unlike a size mismatch inside
        // expect_matrices.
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
        // These two are checked on the read side alone and must hold the fixed values -1 and 1
        // there, even when the loaded mesh has others.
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
        // Pointers cannot be compared across the two models, since each has its own meshes.
        // Instead the pointer must lead to the mesh that mesh_id selects in the read model's own
        // list, which also requires mesh_id to be a valid index there.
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
    // Meant for models with at least one node, as nodes[0] is accessed here. The master node has
    // to be the first node of the read model itself, not one belonging to the loaded model.
    EXPECT_EQ(read.master_node, read.nodes[0].get());
}
