// CPU skinning: a strip on two joints against hand-computed positions and
// normals, the change test that skips still frames, the per-pass joint
// matrices against the per-influence reference, and the checks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "scenemodel/scene_fixtures.h"
#include "support/death.h"
#include "util/objects3d/skinning.h"

namespace {
// Checks skinning from two sides: by hand-computed results on the small strip, driven through
// animate, and by comparing skin_mesh with skin_mesh_reference on a random joint chain. Skinning
// writes its results into the object's mesh, so the tests read the mesh afterwards, while the rest
// pose stays in separate lists. The still-frame test plays the part of the draw by clearing the
// dirty flag itself, and the last test damages one link of the strip at a time and expects animate
// to stop with a message. This helper compares one x, y, z triple of a flat list.
void expect_vec3(const std::vector<float>& list, int index, float x, float y, float z) {
    EXPECT_NEAR(list[3 * index], x, 1e-6) << "entry " << index;
    EXPECT_NEAR(list[3 * index + 1], y, 1e-6) << "entry " << index;
    EXPECT_NEAR(list[3 * index + 2], z, 1e-6) << "entry " << index;
}
}  // namespace

TEST(Skinning, StripOnTwoJoints) {
    Objects3D scene;
    SkinnedStrip s = make_skinned_strip(scene);
    scene.animate(1);  // knee turned 90 degrees about x
    const Mesh& mesh = *s.object->mesh_ptr;
    expect_vec3(mesh.vertices, 0, 0, 0, 0);
    expect_vec3(mesh.vertices, 1, 1, 0, 0);
    // The inverse bind takes (0, 0, 2) to (0, 0, 1), the turn takes that to (0, -1, 0), and the
    // knee's offset adds 1 to z.
    expect_vec3(mesh.vertices, 2, 0, -1, 1);
    // The hip leaves this vertex at (1, 0, 2) and the knee takes it to (1, -1, 1); the result is
    // their average.
    expect_vec3(mesh.vertices, 3, 1, -0.5f, 1.5f);  // half on each joint
    // Normal 0 is last written by vertex 2 (knee only), normal 1 by vertex 3.
    const float h = sqrtf(0.5f);
    expect_vec3(mesh.normals, 0, 0, 0, -1);
    // The average of (0, -1, 0) and (0, 0, -1) has length h, so the expected value also requires
    // the normal to be brought back to unit length.
    expect_vec3(mesh.normals, 1, 0, -h, -h);
    // The rest pose is kept.
    expect_vec3(s.object->vertices_clean, 2, 0, 0, 2);

    scene.animate(0.5f);  // 45 degrees
    // Going back in time gives the exact 45 degree pose only if skinning starts from the rest
    // pose; starting from the vertices of the previous call would add the turns up.
    expect_vec3(mesh.vertices, 2, 0, -h, 1 + h);
}

TEST(Skinning, StillFramesAreNotRecomputed) {
    Objects3D scene;
    SkinnedStrip s = make_skinned_strip(scene);
    Mesh& mesh = *s.object->mesh_ptr;
    scene.animate(1);
    EXPECT_TRUE(s.object->vertex_data_dirty);
    EXPECT_TRUE(s.controller->joint_animations.empty());  // not before the first upload
    s.object->vertex_data_dirty = false;  // as the draw's upload does

    scene.animate(1);  // the cache is built; every channel is new to it
    // Both entries are the knee's channels; the hip has none.
    EXPECT_EQ(s.controller->joint_animations, (std::vector<int>{0, 1}));
    EXPECT_TRUE(s.object->vertex_data_dirty);
    s.object->vertex_data_dirty = false;

    // Element 6 is the x of vertex 2. A turn about x keeps it at 0, so 42 can survive only if the
    // mesh is not written.
    mesh.vertices[6] = 42;  // a recomputation would overwrite this
    scene.animate(1);
    EXPECT_FALSE(s.object->vertex_data_dirty);
    EXPECT_EQ(mesh.vertices[6], 42.0f);
    scene.animate(3);  // past the last key: the same pose, no new last_time
    EXPECT_FALSE(s.object->vertex_data_dirty);

    scene.animate(0.25f);
    EXPECT_TRUE(s.object->vertex_data_dirty);
    // The new pose has overwritten the marker.
    EXPECT_EQ(mesh.vertices[6], 0.0f);
}

TEST(Skinning, PerPassJointsMatchTheReference) {
    // A chain of six joints, each turned and moved, with three influences per
    // vertex and a bind shape that scales and moves.
    Objects3D scene;
    // A fixed seed, so a failure can be repeated with the same numbers.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-1, 1);
    add_node(scene, "Master node", -1);
    std::vector<int> joints;
    std::vector<Matrix4> inv_binds;
    for (int j = 0; j < 6; j++) {
        Matrix4 local = translation(unit(rng), unit(rng), 1);
        // The axis has z = 1, so it can never have zero length.
        mat_rotate(local, 40 * unit(rng), unit(rng), unit(rng), 1);
        // The parent index is worked out before the append, so it names the previous joint; the
        // first joint hangs below the master node.
        Node* node = add_node(scene, "joint", j == 0 ? 0 : (int)scene.nodes.size() - 1, local);
        joints.push_back(node->this_index);
        // Not the true inverse of the joint's matrix, so the transforms do not cancel out and the
        // vertices really move.
        Matrix4 inv = translation(0, 0, -(float)j);
        mat_rotate(inv, 10 * unit(rng), 1, 0, 0);
        inv_binds.push_back(inv);
    }
    Node* skin = add_node(scene, "skin", 0);
    std::vector<float> vertices, normals;
    std::vector<int> iv, in;
    const int count = 60;
    for (int i = 0; i < count; i++) {
        for (int k = 0; k < 3; k++) vertices.push_back(unit(rng) * 3);
        const float n[3] = {unit(rng), unit(rng), 1};
        for (float c : n) normals.push_back(c);
        iv.push_back(i);
        // Each vertex has its own normal, so no normal depends on which vertex wrote it last.
        in.push_back(i);
    }
    GeomObject* obj = add_object(scene, skin, "chain", vertices, normals, {}, iv, in, {});
    obj->prepare_skinning();
    Controller ctrl;
    ctrl.id = "chain_skin";
    ctrl.joints = joints;
    ctrl.inv_bind_matrices = inv_binds;
    mat_set(ctrl.bind_shape_matrix, 1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1.5f, 0, 0.1f, 0.2f, 0.3f, 1);
    for (int i = 0; i < count; i++) {
        ctrl.vcounts.push_back(3);
        for (int k = 0; k < 3; k++) {
            // Vertex 5 uses joints 5, 0 and 1 with weights 0.5, 0.25 and 0.25, which add up to 1.
            ctrl.v.push_back((i + k) % 6);
            ctrl.v.push_back((int)ctrl.weights.size());
            ctrl.weights.push_back(k == 0 ? 0.5f : 0.25f);
        }
    }

    skin_mesh_reference(scene, ctrl, *obj);
    const std::vector<float> ref_vertices = obj->mesh_ptr->vertices;
    const std::vector<float> ref_normals = obj->mesh_ptr->normals;
    // Both functions write to the same mesh. Without this reset, a skin_mesh that wrote nothing
    // would still match the reference.
    obj->mesh_ptr->vertices = vertices;
    obj->mesh_ptr->normals = normals;
    skin_mesh(scene, ctrl, *obj);
    for (size_t i = 0; i < ref_vertices.size(); i++) {
        EXPECT_NE(ref_vertices[i], vertices[i]);
        // The tolerance grows with the value: at 9 it is 0.001.
        EXPECT_NEAR(obj->mesh_ptr->vertices[i], ref_vertices[i], 1e-4f * (1 + fabsf(ref_vertices[i])));
        EXPECT_NEAR(obj->mesh_ptr->normals[i], ref_normals[i], 1e-5f);
    }
}

TEST(SkinningDeathTest, Checks) {
    struct Case {
        void (*spoil)(Objects3D&, SkinnedStrip&);
        const char* message;
    };
    // Each entry makes one change to a valid strip. With vcounts {1, 1, 1, 3} the last vertex
    // would read entries 6 to 11, and only 10 exist. An extra vcount lacks both a vertex and its
    // entries; the expected message shows that the vertex is checked first.
    const Case cases[] = {
        {[](Objects3D&, SkinnedStrip& s) { s.skin_node->controllers.push_back(0); },
         "Failed assert 1 == node->controllers.size()"},
        {[](Objects3D&, SkinnedStrip& s) { s.skin_node->controllers = {4}; }, "ctrl is NULL"},
        {[](Objects3D&, SkinnedStrip& s) { s.skin_node->objects.push_back(0); },
         "Failed assert 1 == node->objects.size()"},
        {[](Objects3D&, SkinnedStrip& s) { s.object->mesh_id = -1; },
         "Failed assert geom_object->mesh_id >= 0"},
        {[](Objects3D&, SkinnedStrip& s) { s.object->mesh_ptr->normals_stride = 0; },
         "Failed assert 3 == geom_object->mesh_ptr->normals_stride"},
        {[](Objects3D&, SkinnedStrip& s) { s.knee->this_index = -1; },
         "Failed assert nodes[ ctrl->joints[ cur_joint ] ]->this_index >= 0"},
        {[](Objects3D&, SkinnedStrip& s) { s.controller->v[4] = 5; },
         "Joint index 5 of controller \"strip_skin\" is out of range for 2 joints"},
        {[](Objects3D&, SkinnedStrip& s) { s.controller->v[9] = 2; },
         "Weight index 2 of controller \"strip_skin\" is out of range for 2 weights"},
        {[](Objects3D&, SkinnedStrip& s) { s.controller->vcounts = {1, 1, 1, 3}; },
         "Influence entry 11 of controller \"strip_skin\" is out of range for 10 entries"},
        {[](Objects3D&, SkinnedStrip& s) { s.object->normals_from_vertex.clear(); },
         "Failed assert geom_object->normals_from_vertex.size() > vertex"},
        {[](Objects3D&, SkinnedStrip& s) { s.controller->vcounts.push_back(1); },
         "Skinned vertex 4 of object \"strip\" is out of range for 4 vertices"},
        {[](Objects3D&, SkinnedStrip& s) { s.controller->inv_bind_matrices.pop_back(); },
         "Joint index 1 of controller \"strip_skin\" is out of range for 1 inverse bind matrices"},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so that damage from one cannot trigger the message of
        // another.
        Objects3D scene;
        SkinnedStrip s = make_skinned_strip(scene);
        c.spoil(scene, s);
        EXPECT_FATAL(scene.animate(1), c.message);
    }
}
