// Animation evaluation: key search and interpolation, time wrapping and
// clamping, the change-only last_time rule, cameras and lights following
// their nodes.
#include <gtest/gtest.h>

#include <cmath>

#include "scenemodel/scene_fixtures.h"
#include "support/death.h"

namespace {
// A scene of a master node and node "mover" with one x-translation channel.
struct MoverScene {
    Objects3D scene;
    Node* mover;
    Animation* channel;
    MoverScene(std::initializer_list<float> times, std::initializer_list<float> xs) {
        add_node(scene, "Master node", -1);
        mover = add_node(scene, "mover", 0);
        channel = add_translation_x(scene, mover, times, xs);
        scene.compute_animation_length();
    }
};
}  // namespace

TEST(Animation, LengthIsTheLargestKeyTime) {
    Objects3D scene;
    EXPECT_EQ(scene.compute_animation_length(), -1.0f);
    MoverScene m({0, 4, 10}, {0, 4, 10});
    add_translation_x(m.scene, m.mover, {2, 12.5f}, {0, 0});
    EXPECT_EQ(m.scene.compute_animation_length(), 12.5f);
    EXPECT_EQ(m.scene.animation_length, 12.5f);
}

TEST(Animation, TimeWrappingAndClamping) {
    struct Case {
        bool loop;
        float length;  // -2: keep the computed length, 10
        float time;
        float x;
    };
    const Case cases[] = {
        {true, -2, -25, 5},      // three additions
        {true, -2, 27, 7},       // remainder
        {true, -2, -1005, 5},    // 101 additions are allowed
        {true, -1, -2.5f, -0.5f},  // never computed: not raised, remainder by -1
        {false, -2, -3, 0},      // clamped to 0, not to the first key
        {false, -2, 40, 10},     // after the last key: the last key's value
        {false, -2, 2.5f, 2.5f},
    };
    for (const Case& c : cases) {
        MoverScene m({-5, 10}, {-5, 10});
        if (c.length != -2) m.scene.animation_length = c.length;
        m.scene.loop_animation = c.loop;
        m.scene.animate(c.time);
        EXPECT_NEAR(m.mover->matrix[12], c.x, 1e-5) << c.time;
    }
}

TEST(AnimationDeathTest, LoopingFarBackIsFatal) {
    MoverScene m({0, 10}, {0, 10});
    m.scene.loop_animation = true;
    EXPECT_FATAL(m.scene.animate(-1015),
                 "Reached 100 iterations, time is now  5.00, animation_length is 10.00\n");
}

TEST(Animation, KeysAndInterpolation) {
    // Before the first key: the first key's value; after the last: the last's.
    MoverScene m({1, 3, 7}, {10, 30, 70});
    Matrix4 out;
    m.channel->evaluate(0, out);
    EXPECT_EQ(out[12], 10.0f);
    EXPECT_EQ(m.channel->last_time, 1.0f);
    mat_identity(out);
    m.channel->evaluate(9, out);
    EXPECT_EQ(out[12], 70.0f);
    EXPECT_EQ(m.channel->last_time, 7.0f);
    mat_identity(out);
    m.channel->evaluate(5, out);
    EXPECT_FLOAT_EQ(out[12], 50.0f);
    EXPECT_FLOAT_EQ(m.channel->last_time, 5.0f);

    // A bezier key is evaluated exactly like a linear one.
    MoverScene bezier({1, 3, 7}, {10, 30, 70});
    bezier.channel->interpolation = {2, 2, 2};
    Matrix4 linear_out, bezier_out;
    m.channel->evaluate(2.2f, linear_out);
    bezier.channel->evaluate(2.2f, bezier_out);
    for (int i = 0; i < 16; i++) EXPECT_EQ(linear_out[i], bezier_out[i]);

    // The stride picks the entry of each key.
    bezier.channel->interpolation = {1, 0, 2, 0, 1, 0};
    bezier.channel->interpolation_stride = 2;
    mat_identity(bezier_out);
    bezier.channel->evaluate(4, bezier_out);
    EXPECT_FLOAT_EQ(bezier_out[12], 40.0f);
}

TEST(Animation, RotationAndMatrixChannels) {
    Animation turn;
    turn.type = ANIMATION_ROTATION;
    turn.axis = Vector4{0, 0, 1, 1};
    turn.timeline = {0, 2};
    turn.rotation_amount = {0, 90};
    turn.interpolation = {1, 1};
    Matrix4 start = translation(1, 2, 3), out = start, expected = start;
    turn.evaluate(1, out);
    mat_rotate(expected, 45, 0, 0, 1);
    for (int i = 0; i < 16; i++) EXPECT_EQ(out[i], expected[i]);

    Animation blend;
    blend.type = ANIMATION_MATRIX;
    blend.timeline = {0, 4};
    Matrix4 scale;
    scale[0] = 3;
    blend.matrix = {Matrix4(), scale};
    blend.interpolation = {1, 1};
    out = start;
    blend.evaluate(1, out);  // a quarter of the way: x scale 1.5
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_EQ(out[12], 1.0f);
}

TEST(Animation, LastTimeChangesOnlyWithTheResult) {
    // A channel that holds its value: only its first evaluation is a change.
    MoverScene m({0, 10}, {3, 3});
    Matrix4 out;
    m.channel->evaluate(2, out);
    EXPECT_EQ(m.channel->last_time, 2.0f);
    mat_identity(out);
    m.channel->evaluate(7, out);
    EXPECT_EQ(m.channel->last_time, 2.0f);
    EXPECT_EQ(m.channel->last_matrix[12], 3.0f);
}

TEST(Animation, NodesCamerasAndLightsFollow) {
    MoverScene m({0, 10}, {0, 10});
    // The channels replace the node's static matrix, even with zero offsets.
    Node* still = add_node(m.scene, "still", 0, translation(7, 7, 7));
    add_translation_x(m.scene, still, {0}, {0});
    m.scene.cameras.emplace_back(new Camera());
    m.scene.lights.emplace_back(new Light());
    m.mover->cameras.push_back(0);
    m.mover->lights = {0, 5, -1};  // entries out of range are skipped
    m.scene.animate(4);
    EXPECT_EQ(still->matrix[12], 0.0f);
    EXPECT_EQ(still->matrix[13], 0.0f);
    EXPECT_EQ(m.scene.cameras[0]->view_matrix[12], -4.0f);
    EXPECT_EQ(m.scene.lights[0]->position.x, 4.0f);
    EXPECT_EQ(m.scene.lights[0]->position.w, 1.0f);
    EXPECT_EQ(m.scene.lights[0]->view_matrix[12], -4.0f);
}

TEST(AnimationDeathTest, FatalCases) {
    MoverScene m({0, 10}, {0, 10});
    Matrix4 out;
    m.channel->interpolation = {0, 0};
    EXPECT_FATAL(m.channel->evaluate(5, out), "Unsupported interpolation type 0!");
    m.channel->interpolation = {1, 1};
    m.channel->type = 7;
    EXPECT_FATAL(m.channel->evaluate(5, out), "Unknown animation type 7!");
    m.channel->timeline.clear();
    EXPECT_FATAL(m.channel->evaluate(5, out), "Animation move doesn't have timeline entries?");

    MoverScene bad({0, 10}, {0, 10});
    bad.mover->animations.push_back(3);
    EXPECT_FATAL(bad.scene.animate(1),
                 "Failed assert animations.size() > (u32)node->animations[i]");
    MoverScene short_keys({0, 10}, {0});
    EXPECT_FATAL(short_keys.scene.animate(1),
                 "Key 1 of animation \"move\" is out of range for 1 translation keys");
    MoverScene child({0, 10}, {0, 10});
    child.mover->children.push_back(9);
    EXPECT_FATAL(child.scene.animate(1),
                 "Child index 9 of node \"mover\" is out of range for 2 nodes");
    child.mover->children = {0};
    EXPECT_FATAL(child.scene.animate(1), "has a cycle through node");
}
