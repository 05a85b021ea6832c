// Scene queries and edits: node matrices relative to the master node, bounds,
// visibility, master moves, object and material look-ups and their failures.
#include <gtest/gtest.h>

#include <cmath>

#include "scenemodel/scene_fixtures.h"
#include "support/death.h"

namespace {
// Master node
//   body   T(1, 0, 0)
//     arm    T(0, 2, 0)   cube from -1 to 1
//       twin   T(0, 0, 5)
//   twin   T(9, 9, 9)     cube from -1 to 1
struct QueryScene {
    Objects3D scene;
    Node *body, *arm, *inner_twin, *outer_twin;
    QueryScene() {
        add_node(scene, "Master node", -1);
        body = add_node(scene, "body", 0, translation(1, 0, 0));
        arm = add_node(scene, "arm", 1, translation(0, 2, 0));
        inner_twin = add_node(scene, "twin", 2, translation(0, 0, 5));
        outer_twin = add_node(scene, "twin", 0, translation(9, 9, 9));
        make_cube(scene, arm);
        outer_twin->objects = {0};
    }
};

void expect_vec(const Vector4& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5);
    EXPECT_NEAR(v.y, y, 1e-5);
    EXPECT_NEAR(v.z, z, 1e-5);
    EXPECT_EQ(v.w, 1.0f);
}
}  // namespace

TEST(Queries, NodeMatricesAreRelativeToTheMasterNode) {
    QueryScene q;
    q.scene.rotate_master_node();
    Matrix4 m;
    q.scene.get_node_matrix(m, "body");
    for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], q.body->matrix[i]);
    // Of two nodes with one id, the first met depth-first.
    q.scene.get_node_matrix(m, "twin");
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 5.0f);
    // The master node itself is the one node whose own matrix is applied.
    q.scene.get_node_matrix(m, "Master node");
    EXPECT_NEAR(m[1], 1.0f, 1e-7);
    // mult_node_matrix multiplies on the right.
    Matrix4 left = translation(0, 0, 100);
    q.scene.mult_node_matrix(q.arm->this_index, left);
    EXPECT_EQ(left[12], 1.0f);
    EXPECT_EQ(left[13], 2.0f);
    EXPECT_EQ(left[14], 100.0f);
}

TEST(Queries, Bounds) {
    QueryScene q;
    Vector4 min, max;
    q.scene.get_bounds("body", min, max);  // the arm's cube is below the body
    expect_vec(min, 0, 1, -1);
    expect_vec(max, 2, 3, 1);
    expect_vec(q.scene.get_center("body"), 1, 2, 0);
    EXPECT_NEAR(q.scene.get_size("body"), sqrtf(12), 1e-5);
    // Both twins are taken, each with the first twin's matrix T(1, 2, 5).
    q.scene.get_bounds("twin", min, max);
    expect_vec(min, 0, 1, 4);
    expect_vec(max, 2, 3, 6);
    q.scene.get_bounds_of_list({"body", "twin"}, min, max);
    expect_vec(min, 0, 1, -1);
    expect_vec(max, 2, 3, 6);
    // Bounds follow the current vertices and ignore the master's own matrix.
    q.scene.rotate_master_node();
    q.scene.meshes[0]->vertices[2] = -3;
    q.scene.get_bounds(nullptr, min, max);
    expect_vec(min, 0, 1, -3);

    Objects3D empty_nodes;
    add_node(empty_nodes, "Master node", -1);
    add_node(empty_nodes, "lone", 0);
    empty_nodes.get_bounds(nullptr, min, max);
    expect_vec(min, 999999, 999999, 999999);
    expect_vec(max, -999999, -999999, -999999);
    EXPECT_NEAR(empty_nodes.get_size(nullptr), 3464098.0f, 2.0f);
}

TEST(Queries, VisibilityAndMasterMoves) {
    QueryScene q;
    q.scene.set_node_visible("twin", false);
    EXPECT_FALSE(q.inner_twin->visible);
    EXPECT_FALSE(q.outer_twin->visible);
    q.scene.set_subtree_visible(true, nullptr);
    EXPECT_TRUE(q.outer_twin->visible);
    q.scene.set_subtree_visible(false, q.body);
    EXPECT_FALSE(q.body->visible);
    EXPECT_FALSE(q.inner_twin->visible);
    EXPECT_TRUE(q.outer_twin->visible);
    EXPECT_TRUE(q.body->enabled);

    q.scene.rotate_master_node();
    q.scene.move_master_node(5);  // along its own y, which now points along -x
    const Matrix4& m = q.scene.master_node->matrix;
    EXPECT_NEAR(m[12], -5.0f, 1e-5);
    EXPECT_NEAR(m[13], 0.0f, 1e-5);
    EXPECT_EQ(m[14], 0.0f);
}

TEST(Queries, ObjectsAndMaterials) {
    QueryScene q;
    for (const char* id : {"glass", "metal", "metal"}) {
        Material* mat = new Material();
        mat->id = id;
        q.scene.add_material(mat);
    }
    EXPECT_EQ(q.scene.find_geom_object("cube"), q.scene.get_geom_object(0));
    q.scene.assign_material("cube", "metal");
    EXPECT_EQ(q.scene.get_geom_object(0)->material_index, 1);
    EXPECT_EQ(q.scene.get_geom_object(0)->material, "metal");
    EXPECT_EQ(q.scene.get_material("metal"), q.scene.materials[1].get());
    int stand_in = 0;
    Texture* texture = reinterpret_cast<Texture*>(&stand_in);
    q.scene.set_material_texture("metal", texture);
    EXPECT_EQ(q.scene.materials[1]->texture, texture);
    EXPECT_EQ(q.scene.materials[2]->texture, texture);
    EXPECT_EQ(q.scene.materials[0]->texture, nullptr);
    q.scene.set_textured("cube");
    EXPECT_TRUE(q.scene.get_geom_object(0)->textured);
}

// The ambient pass's colour of a material decides whether its lookups may be
// trilinear: emission plus global ambient times ambient, color_add in both,
// every channel at most an eighth.
TEST(Queries, AmbientPassIsDimUpToAnEighthInEveryChannel) {
    const Vector4 gl_default{0.2f, 0.2f, 0.2f, 1};
    struct Case {
        Vector4 emission, ambient, color_add, global;
        bool dim;
    } cases[] = {
        {{0, 0, 0, 1}, {0.45f, 0.45f, 0.45f, 1}, {0, 0, 0, 0}, gl_default, true},  // 0.09
        {{0, 0, 0, 1}, {0.625f, 0.625f, 0.625f, 1}, {0, 0, 0, 0}, gl_default, true},  // 0.125
        {{0, 0, 0, 1}, {0.63f, 0.1f, 0.1f, 1}, {0, 0, 0, 0}, gl_default, false},  // red 0.126
        {{0, 0, 0.13f, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, gl_default, false},        // blue emission
        {{0.9f, 0.9f, 0.9f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, gl_default, false},  // a sign
        // color_add counts in the emission and in the ambient colour:
        // 0.05 + 0.2 * (0.3 + 0.05) = 0.12, and 0.1 + 0.2 * 0.1 = 0.12 ...
        {{0, 0, 0, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.05f, 0.05f, 0.05f, 0}, gl_default, true},
        // ... but 0.1 + 0.2 * (0.3 + 0.1) = 0.18.
        {{0, 0, 0, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.1f, 0.1f, 0.1f, 0}, gl_default, false},
        // A brighter global ambient (an ambient light) makes the same material bright.
        {{0, 0, 0, 1}, {0.45f, 0.45f, 0.45f, 1}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 1}, false},
        {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        Material m;
        m.emission = c.emission;
        m.ambient = c.ambient;
        m.color_add = c.color_add;
        EXPECT_EQ(ambient_pass_is_dim(m, c.global), c.dim)
            << c.emission.z << " " << c.ambient.x << " " << c.color_add.x << " " << c.global.x;
    }
}

TEST(QueriesDeathTest, FailedLookUps) {
    QueryScene q;
    Matrix4 m;
    Vector4 min, max;
    EXPECT_FATAL(q.scene.get_node_matrix(m, "nope"), "Couldn't find node nope!");
    EXPECT_FATAL(q.scene.get_bounds("nope", min, max), "Couldn't find node nope!");
    EXPECT_FATAL(q.scene.set_node_visible("nope", true), "Couldn't find node nope!\n");
    EXPECT_FATAL(q.scene.get_geom_object(1), "Failed assert geom_objects.size() > i");
    EXPECT_FATAL(q.scene.find_geom_object("nope"), "Can't find nope\n");
    EXPECT_FATAL(q.scene.add_material(nullptr), "newmat is NULL");
    EXPECT_FATAL(q.scene.get_material("nope"), "Couldn't find material nope");
    EXPECT_FATAL(q.scene.set_material_texture("nope", nullptr), "Couldn't find material nope");
    EXPECT_FATAL(q.scene.assign_material("cube", "nope"), "Material matching nope not found!");
    EXPECT_FATAL(q.scene.assign_material("nope", "dummy"), "Material matching dummy not found!");
    q.scene.add_material(new Material());
    EXPECT_FATAL(q.scene.assign_material("nope", "dummy"),
                 "Couldn't find any objects matching nope!");
    EXPECT_FATAL(q.scene.set_textured("nope"), "Couldn't find any objects matching nope!");
    q.arm->objects = {3};
    EXPECT_FATAL(q.scene.get_bounds("arm", min, max),
                 "Object index 3 of node \"arm\" is out of range for 1 objects");

    Objects3D empty;
    EXPECT_FATAL(empty.get_node_matrix(m, "x"),
                 "Objects3D::get_node_matrix called on scene with no nodes yet!");
    EXPECT_FATAL(empty.mult_node_matrix(0, m), "Failed assert nodes.size() > 0");
    EXPECT_FATAL(empty.set_node_visible("x", true), "Failed assert nodes.size() > 0");
    EXPECT_FATAL(empty.rotate_master_node(), "master_node is NULL");
    EXPECT_FATAL(empty.move_master_node(1), "master_node is NULL");
    EXPECT_FATAL(empty.animate(0), "master_node is NULL");
}

TEST(QueriesDeathTest, BrokenNodeLinks) {
    QueryScene q;
    Matrix4 m;
    q.arm->this_index = -1;
    EXPECT_FATAL(q.scene.get_node_matrix(m, "arm"), "Failed assert node->this_index >= 0");
    EXPECT_FATAL(q.scene.mult_node_matrix(7, m),
                 "Node index 7 of scene \"\" is out of range for 5 nodes");
    q.arm->this_index = 2;
    q.body->parent = 2;  // body and arm are each other's parents
    EXPECT_FATAL(q.scene.get_node_matrix(m, "arm"), "Parents of node");
}
