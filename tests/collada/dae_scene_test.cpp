// The second half of the COLLADA loader: skin controllers, animation
// channels, the visual scene with its transforms and instances, and joint
// resolution.
#include <gtest/gtest.h>

#include "collada/dae_support.h"
#include "support/death.h"

namespace {

class SkinnedFixture : public ::testing::Test {
  protected:
    // Both documents are parsed once and shared, so the tests must not modify them. Many
    // expectations are list indices, so adding an element to a fixture can shift the numbers in
    // several tests.
    static void SetUpTestSuite() {
        skinned = new ColladaScene();
        load_collada_file(collada_fixture("skinned.dae"), *skinned);
        scene = new ColladaScene();
        load_collada_file(collada_fixture("scene.dae"), *scene);
    }
    static void TearDownTestSuite() {
        delete skinned;
        delete scene;
    }
    // A miss fails the test without ending it and returns the first node, which is the master
    // node.
    static const Node& node(const ColladaScene& s, const char* id) {
        for (const std::unique_ptr<Node>& n : s.nodes)
            if (n->id == id) return *n;
        ADD_FAILURE() << "no node " << id;
        return *s.nodes[0];
    }
    static ColladaScene* skinned;
    static ColladaScene* scene;
};
ColladaScene* SkinnedFixture::skinned = nullptr;
ColladaScene* SkinnedFixture::scene = nullptr;

// Elements 12 to 14 are the translation of a column-major matrix. The tolerance absorbs rounding
// from rotations and products.
void expect_translation(const Matrix4& m, float x, float y, float z) {
    EXPECT_NEAR(m[12], x, 1e-6);
    EXPECT_NEAR(m[13], y, 1e-6);
    EXPECT_NEAR(m[14], z, 1e-6);
}

}  // namespace

TEST_F(SkinnedFixture, NodesInPreOrderWithJointDepths) {
    const char* ids[] = {"Master node", "armature", "hip", "knee", "arm", "prop", "view", "lamp"};
    // These are indices into the same list: view has parent 5, which is prop. In pre-order a
    // parent comes before its children, so each value is smaller than its own position.
    const int parents[] = {-1, 0, 1, 2, 0, 0, 5, 0};
    // Depth counts joints only. hip is 0 although it lies two levels below the master node,
    // because armature is not a joint; knee below it is 1, and nodes that are not joints have -1.
    const int depths[] = {-1, -1, 0, 1, -1, -1, -1, -1};
    ASSERT_EQ(skinned->nodes.size(), 8u);
    for (int i = 0; i < 8; i++) {
        const Node& n = *skinned->nodes[i];
        EXPECT_EQ(n.id, ids[i]);
        EXPECT_EQ(n.this_index, i);
        EXPECT_EQ(n.parent, parents[i]);
        EXPECT_EQ(n.joint_depth, depths[i]) << ids[i];
    }
    EXPECT_EQ(skinned->nodes[0]->children, (std::vector<int>{1, 4, 5, 7}));
    EXPECT_EQ(skinned->nodes[5]->children, (std::vector<int>{6}));
    EXPECT_EQ(node(*scene, "default_node").parent, node(*scene, "lamps").this_index);
}

TEST_F(SkinnedFixture, AnimationChannels) {
    ASSERT_EQ(skinned->animations.size(), 3u);
    // Read from the first inner animation; the second inner one is ignored.
    const Animation& knee = *skinned->animations[0];
    EXPECT_EQ(knee.id, "knee-bend");
    EXPECT_EQ(knee.target, "knee");
    EXPECT_EQ(knee.type, ANIMATION_ROTATION);
    EXPECT_EQ(knee.axis.z, 1);
    EXPECT_EQ(knee.axis.x, 0);
    EXPECT_EQ(knee.timeline, (std::vector<float>{0, 0.5f, 1.25f}));
    EXPECT_EQ(knee.rotation_amount, (std::vector<float>{0, 45, 90}));
    EXPECT_EQ(knee.interpolation, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(knee.interpolation_stride, 1);

    const Animation& hip = *skinned->animations[1];
    EXPECT_EQ(hip.id, "default_anim");
    EXPECT_EQ(hip.target, "hip");
    EXPECT_EQ(hip.type, ANIMATION_TRANSLATION);
    ASSERT_EQ(hip.translation.size(), 2u);
    EXPECT_EQ(hip.translation[1].x, 3);
    EXPECT_EQ(hip.translation[1].y, 4);
    EXPECT_EQ(hip.translation[1].z, 5);
    // w is 1, as for a point in homogeneous coordinates.
    EXPECT_EQ(hip.translation[1].w, 1);

    const Animation& prop = *skinned->animations[2];
    EXPECT_EQ(prop.type, ANIMATION_MATRIX);
    ASSERT_EQ(prop.matrix.size(), 2u);
    // A quarter turn about z is not symmetric, so the signs reveal a missing transposition: 1 and
    // -1 would change places.
    EXPECT_EQ(prop.matrix[1][1], 1);   // row 1, column 0
    EXPECT_EQ(prop.matrix[1][4], -1);  // row 0, column 1
    expect_translation(prop.matrix[1], 7, 8, 9);

    // The loader also enters each animation's index in the node that its target names.
    EXPECT_EQ(node(*skinned, "knee").animations, (std::vector<int>{0}));
    EXPECT_EQ(node(*skinned, "hip").animations, (std::vector<int>{1}));
    EXPECT_EQ(node(*skinned, "prop").animations, (std::vector<int>{2}));
}

TEST_F(SkinnedFixture, SkinWithUnmatchedJointAndPreparedObject) {
    ASSERT_EQ(skinned->controllers.size(), 1u);
    const Controller& skin = *skinned->controllers[0];
    EXPECT_EQ(skin.id, "arm-skin");
    EXPECT_EQ(skin.skin_source, "arm-mesh");
    EXPECT_EQ(skin.joint_strings, (std::vector<std::string>{"hip", "knee", "ghost"}));
    // "ghost" names no node and stays at the master node.
    EXPECT_EQ(skin.joints, (std::vector<int>{2, 3, 0}));
    // The pairs in v index this list. Vertex 3 has two, (0, 1) and (1, 2), so hip and knee take
    // weights[1] and weights[2], 0.5 each. The counts 1 + 1 + 1 + 2 = 5 account for the ten
    // entries in v.
    EXPECT_EQ(skin.weights, (std::vector<float>{1, 0.5f, 0.5f}));
    EXPECT_EQ(skin.vcounts, (std::vector<int>{1, 1, 1, 2}));
    EXPECT_EQ(skin.v, (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 1, 1, 2}));
    // There is one matrix for each joint name, the unmatched one included, so a joint index in v
    // fits both lists.
    ASSERT_EQ(skin.inv_bind_matrices.size(), 3u);
    expect_translation(skin.inv_bind_matrices[1], 0, 0, -1);
    EXPECT_EQ(skin.joint_source, "arm-skin-joints");
    EXPECT_EQ(skin.weight_source, "arm-skin-weights");
    EXPECT_EQ(skin.weight_offset, 1);
    EXPECT_EQ(skin.inv_bind_source, "arm-skin-matrices");

    const Node& arm = node(*skinned, "arm");
    EXPECT_EQ(arm.controllers, (std::vector<int>{0}));
    EXPECT_EQ(arm.objects, (std::vector<int>{0}));
    const GeomObject& object = *skinned->geom_objects[0];
    EXPECT_EQ(object.material, "skin-material");
    EXPECT_EQ(object.material_index, 1);
    EXPECT_FALSE(object.textured);
    // Three floats for each of the four vertices, which is also the number of entries in vcounts.
    EXPECT_EQ(object.vertices_clean.size(), 12u);
    EXPECT_EQ(object.normals_from_vertex.size(), 12u);
}

TEST_F(SkinnedFixture, TransformsActInOrder) {
    // translate then rotate: T·R, the children turned first, then moved.
    const Matrix4& quad = node(*scene, "quad").matrix;
    // In the other order the quarter turn would also move the offset, giving (-2, 1, 3) instead of
    // (1, 2, 3).
    expect_translation(quad, 1, 2, 3);
    EXPECT_NEAR(quad[0], 0, 1e-6);
    EXPECT_NEAR(quad[1], 1, 1e-6);
    EXPECT_NEAR(quad[4], -1, 1e-6);
    // translate then matrix: the matrix alone.
    const Matrix4& penta = node(*scene, "pentagon").matrix;
    expect_translation(penta, 1, 2, 3);
    EXPECT_EQ(penta[0], 1);
    const Matrix4& child = node(*scene, "child").matrix;
    EXPECT_EQ(child[0], 2);
    EXPECT_EQ(child[5], 3);
    EXPECT_EQ(child[10], 4);
    EXPECT_EQ(node(*scene, "child").joint_depth, 0);
    // Bound geometry: symbol to target, and the objects of the instance.
    EXPECT_EQ(node(*scene, "quad").objects, (std::vector<int>{0, 1}));
    const GeomObject& wood = *scene->geom_objects[0];
    EXPECT_EQ(wood.material, "wood-material");
    EXPECT_EQ(wood.material_index, 1);
    EXPECT_TRUE(wood.textured);
    EXPECT_EQ(scene->geom_objects[2]->material_index, 3);  // "glass"
}

TEST_F(SkinnedFixture, CamerasAndLightsPlacedByWorldMatrix) {
    // Under a node translated by (0, 0, 10): the view translates by -10.
    const Camera& lens = *scene->cameras[0];
    expect_translation(lens.view_matrix, 0, 0, -10);
    EXPECT_EQ(node(*scene, "camera").cameras, (std::vector<int>{0}));
    // Instanced before its node's translate: placed with the partial matrix.
    expect_translation(scene->cameras[1]->view_matrix, 0, 0, 0);
    // The finished node has moved to x = 5, but the camera above was placed before that step.
    expect_translation(node(*scene, "plaincamera").matrix, 5, 0, 0);
    const Light& point = *scene->lights[0];
    EXPECT_EQ(point.position.x, 1);
    EXPECT_EQ(point.position.y, 4);
    EXPECT_EQ(point.position.z, 6);
    // The view matrix undoes the placement, so for a pure translation it holds the negated
    // position.
    expect_translation(point.view_matrix, -1, -4, -6);
    EXPECT_EQ(node(*scene, "default_node").lights, (std::vector<int>{0, 2}));
    // The camera of the skinned file sits below a matrix node.
    Matrix4 world, product, expected;
    Matrix4 prop = node(*skinned, "prop").matrix;
    // prop hangs directly under the master node, so two matrices give the whole placement, with
    // the parent's on the left.
    mat_multiply(prop, node(*skinned, "view").matrix, world);
    // A view matrix times its world matrix has to be the identity, which is what the untouched
    // expected holds. The tolerance of 1e-5 is wider than elsewhere and leaves room for the
    // inversion and two products.
    mat_multiply(skinned->cameras[0]->view_matrix, world, product);
    for (int k = 0; k < 16; k++) EXPECT_NEAR(product[k], expected[k], 1e-5);
}
