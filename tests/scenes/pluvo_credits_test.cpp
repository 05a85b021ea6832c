// The credits: the panel schedule and turns, the circling light, the blocks'
// clock, the fades and the default light without a window; then the scene's
// pictures from the built demo.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scenes/pluvo_credits/pluvo_credits_motion.h"
#include "scenes/scene/model_setup.h"
#include "scenes/scene/scene_motion.h"
#include "scenes/scene_shots.h"
#include "util/objects3d/objects3d.h"

// A panel turns at 180 degrees a beat: it enters at -90 half a beat after first_beat and faces
// front half a beat later. It starts turning away 8 beats after first_beat, and at 8.5 the next
// index takes over at -90. From 252, panel 0 therefore covers 252.5 up to 260.5, panel 1 up to
// 268.5 and panel 2 up to 276.5.
TEST(CreditsMotion, PanelsTakeTurnsOfEightBeatsAndFlipAtTheirEdges) {
    struct Case {
        float beat, first_beat;
        // -1 is expected before the first panel and after the third; degrees is then 0.
        int index;
        float degrees;
    } cases[] = {
        {252.0f, 252.0f, -1, 0},   {252.49f, 252.0f, -1, 0},  {252.5f, 252.0f, 0, -90},
        {252.75f, 252.0f, 0, -45}, {253.0f, 252.0f, 0, 0},    {256.0f, 252.0f, 0, 0},
        {260.0f, 252.0f, 0, 0},    {260.25f, 252.0f, 0, 45},  {260.5f, 252.0f, 1, -90},
        {264.0f, 252.0f, 1, 0},    {268.25f, 252.0f, 1, 45},  {268.5f, 252.0f, 2, -90},
        {272.0f, 252.0f, 2, 0},    {276.25f, 252.0f, 2, 45},  {276.5f, 252.0f, -1, 0},
        {280.0f, 252.0f, -1, 0},   {287.9f, 252.0f, -1, 0},
        // A first frame a little after the start shifts the whole schedule.
        {252.75f, 252.25f, 0, -90}, {253.0f, 252.25f, 0, -45}, {260.75f, 252.25f, 1, -90},
    };
    for (const Case& c : cases) {
        const CreditPanel p = credit_panel_at(c.beat, c.first_beat);
        EXPECT_EQ(p.index, c.index) << "beat " << c.beat << " from " << c.first_beat;
        EXPECT_NEAR(p.degrees, c.degrees, 1e-3) << "beat " << c.beat << " from " << c.first_beat;
    }
}

TEST(CreditsMotion, LightCirclesAboveTheCentre) {
    const Vector4 center{10, 20, 30, 1};
    const float e = 1000;
    // At 0.8 radians a second this is about 1.963 s.
    const float quarter = static_cast<float>(M_PI / 2 / 0.8);  // seconds for a quarter turn
    struct Case {
        double seconds;
        float first_seconds, x, y;
    } cases[] = {
        {116.0, 116.0f, 10, 20 - 500},
        {116.0 + quarter, 116.0f, 10 + 500, 20},
        {116.0 + 2 * quarter, 116.0f, 10, 20 + 500},
        {50.0 + 3 * quarter, 50.0f, 10 - 500, 20},
    };
    for (const Case& c : cases) {
        // The position depends on the seconds since first_seconds: the last case starts at 50
        // instead of 116 and still lands three quarters round. The circle has radius e / 2, here
        // 500, begins on the negative y side of the centre and stays e / 2 above it.
        const Vector4 p = circling_light_position(center, e, c.seconds, c.first_seconds);
        EXPECT_NEAR(p.x, c.x, 0.05) << c.seconds;
        EXPECT_NEAR(p.y, c.y, 0.05) << c.seconds;
        EXPECT_NEAR(p.z, 30 + 500, 1e-3) << c.seconds;
    }
}

TEST(CreditsMotion, BlocksRunAtHalfTheBeatFromEighty) {
    // The clock is 80 + beat / 2, counted in absolute beats: 80 + 126 = 206 at beat 252.
    EXPECT_FLOAT_EQ(credits_blocks_time(252), 206);
    EXPECT_FLOAT_EQ(credits_blocks_time(270), 215);
    EXPECT_FLOAT_EQ(credits_blocks_time(288), 224);
}

TEST(CreditsMotion, FadeInOverTwoBeatsAndLinearFadeOutOverEight) {
    // make_fade_in takes the beat its fade starts at, while make_fade_out takes the beat it ends
    // at, so this pair covers 252 to 254 and 280 to 288.
    std::unique_ptr<Effects::Fader> in = make_fade_in(252, CREDITS_FADE_IN_BEATS);
    std::unique_ptr<Effects::Fader> out = make_fade_out(288, CREDITS_FADE_OUT_BEATS);
    struct Case {
        float beat, in_alpha, out_alpha;
    } cases[] = {
        {252.0f, 1, 0},   {253.0f, 0.5f, 0},  {254.0f, 0, 0},     {270.0f, 0, 0},
        {279.9f, 0, 0},   {280.0f, 0, 0},     {282.0f, 0, 0.25f}, {284.0f, 0, 0.5f},
        {286.0f, 0, 0.75f}, {287.9f, 0, 0.9875f},
    };
    for (const Case& c : cases) {
        // Both covers must be 0 between the fades, or the panels would be dimmed. At 287.9 the
        // fade-out is 7.9 / 8 = 0.9875.
        EXPECT_NEAR(fader_overlay_alpha(*in, c.beat), c.in_alpha, 1e-4) << c.beat;
        EXPECT_NEAR(fader_overlay_alpha(*out, c.beat), c.out_alpha, 1e-4) << c.beat;
    }
}

TEST(CreditsLight, DefaultLightOnlyWithoutAFileLight) {
    // Declared before the model so that it is destroyed after it: the object below keeps a plain
    // pointer to this mesh.
    Mesh mesh;
    mesh.vertices = {0, 0, 0, 200, 100, 50};
    mesh.vertices_stride = 3;
    Objects3D model;
    std::unique_ptr<Node> root(new Node());
    root->id = "Master node";
    root->this_index = 0;
    root->objects = {0};
    model.nodes.push_back(std::move(root));
    // root is empty after the move, so the pointer has to come from the node list, which owns the
    // node.
    model.master_node = model.nodes[0].get();
    std::unique_ptr<GeomObject> object(new GeomObject());
    object->ivertices = {0, 1, 1};
    object->mesh_ptr = &mesh;
    model.geom_objects.push_back(std::move(object));

    // The extent is passed in by the caller and is not the size of this mesh, which spans 200 x
    // 100 x 50.
    const float e = 300;
    ASSERT_TRUE(add_credits_light(model, e));
    ASSERT_EQ(model.lights.size(), 1u);
    const Light& light = *model.lights[0];
    EXPECT_EQ(light.id, "default light 1");
    EXPECT_FLOAT_EQ(light.position.x, e);
    EXPECT_FLOAT_EQ(light.position.y, -e);
    EXPECT_FLOAT_EQ(light.position.z, e);
    // The shadow range scales with the extent: 0.0003 * 300 = 0.09 and 0.6 * 300 = 180.
    EXPECT_NEAR(light.shadow_near, 0.09f, 1e-6);
    EXPECT_NEAR(light.shadow_far, 180, 1e-4);
    Matrix4 expected;
    mat_cube_projection(expected, 0.09f, 180);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(light.projection_matrix[i], expected[i]) << i;

    // The model now has a light, so a second call must report false and add nothing.
    EXPECT_FALSE(add_credits_light(model, e));
    EXPECT_EQ(model.lights.size(), 1u);
}

// --- Pictures from the built demo (640 x 480 window, 16:9 picture).

TEST(CreditsPictures, ThreeDifferentPanelsThenBlack) {
    const std::string dir = scene_shot_dir("credits");
    // 256, 264 and 272 fall where panels 0, 1 and 2 face front and neither fade covers them.
    ProcessResult r = take_scene_shots(dir, {"256", "264", "272", "287.9", "288"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The middle of the credit screen, above the robots.
    const char* const screen = "100x50+270+150";
    std::vector<std::vector<double>> panels;
    for (const char* beat : {"256", "264", "272"}) {
        std::vector<double> c = measure_region(dir + "/" + beat + ".png", screen,
                                               "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]");
        // Stops the test before the channel indices below could read past a short result.
        ASSERT_EQ(c.size(), 3u) << beat;
        panels.push_back(c);
    }
    // Code is teal (green and blue over red), music magenta (red and blue
    // over green), art amber (red and green over blue).
    EXPECT_GT(panels[0][1], panels[0][0] + 0.05);
    // Index 0 is red, 1 green and 2 blue, as in the format string; the margin is on a 0 to 1
    // scale.
    EXPECT_GT(panels[0][2], panels[0][0] + 0.05);
    EXPECT_GT(panels[1][0], panels[1][1] + 0.05);
    EXPECT_GT(panels[1][2], panels[1][1] + 0.05);
    EXPECT_GT(panels[2][0], panels[2][2] + 0.05);
    EXPECT_GT(panels[2][1], panels[2][2] + 0.05);

    // Almost black a tenth of a beat before the end, black at the end.
    std::vector<double> last = measure_region(dir + "/287.9.png", SHOT_PICTURE, "%[fx:mean] %[fx:maxima]");
    ASSERT_EQ(last.size(), 2u);
    // The cover is 0.9875 here, so at most 0.0125 of full brightness should remain.
    EXPECT_LT(last[0], 0.01);
    EXPECT_LT(last[1], 0.06);
    // Measures the whole window, bars included, and accepts no pixel above zero.
    std::vector<double> end = measure_region(dir + "/288.png", "640x480+0+0", "%[fx:maxima]");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0], 0.0);
}

TEST(CreditsPictures, LateStartGivesTheSamePictureAsAnEarlierStart) {
    // A run whose only shot is mid-scene starts the scene's clock where a
    // run from the scene's first beat does.
    const std::string early = scene_shot_dir("credits_early"), late = scene_shot_dir("credits_late");
    // Both runs write a 264.png, hence the separate directories.
    ProcessResult a = take_scene_shots(early, {"252", "264"});
    // Were the clock to start at 264 instead, the schedule would give index -1 there and the
    // pictures would differ.
    ProcessResult b = take_scene_shots(late, {"264"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const double d = picture_difference(early + "/264.png", late + "/264.png");
    // A negative result fails as well, so it can't pass as a small difference.
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 0.01);
}
