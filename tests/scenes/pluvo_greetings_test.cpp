// The greetings: the animation clock, the fades and the light that follows
// the viewer without a window; then the scene's pictures from the built demo.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "scenes/pluvo_greetings/pluvo_greetings.h"
#include "scenes/pluvo_greetings/pluvo_greetings_motion.h"
#include "scenes/scene/model_setup.h"
#include "scenes/scene/scene_motion.h"
#include "scenes/scene_shots.h"
#include "support/death.h"
#include "support/gl_context.h"
#include "util/data/datafile.h"
#include "util/objects3d/objects3d.h"

namespace {

// The black cover of a fade-in followed by a fade-out drawn over each other.
float overlay(const Effects::Fader& in, const Effects::Fader& out, float beat) {
    const float a = fader_overlay_alpha(in, beat), b = fader_overlay_alpha(out, beat);
    return 1 - (1 - a) * (1 - b);
}

// A model with one two-point object spanning (-10, -20, -5)..(30, 40, 50),
// `lights` lights and one camera at `eye` looking at the origin.
struct TinyModel {
    Mesh mesh;
    Objects3D model;
    TinyModel(int lights, Vector4 eye) {
        std::unique_ptr<Node> root(new Node());
        root->id = "Master node";
        root->this_index = 0;
        root->objects = {0};
        model.nodes.push_back(std::move(root));
        model.master_node = model.nodes[0].get();
        mesh.vertices = {-10, -20, -5, 30, 40, 50};
        mesh.vertices_stride = 3;
        std::unique_ptr<GeomObject> object(new GeomObject());
        object->ivertices = {0, 1, 1};
        object->mesh_ptr = &mesh;
        model.geom_objects.push_back(std::move(object));
        for (int k = 0; k < lights; k++) {
            std::unique_ptr<Light> light(new Light());
            light->set_id("file light " + std::to_string(k));
            light->set_position(7.0f * k, 1, 2);
            model.lights.push_back(std::move(light));
        }
        std::unique_ptr<Camera> camera(new Camera());
        camera->look_at(eye.x, eye.y, eye.z, 0, 0, 0, 0, 0);
        model.cameras.push_back(std::move(camera));
    }
};

}  // namespace

TEST(GreetingsMotion, AnimationStartsAtTheFirstFrameAndRunsAtFourFifths) {
    struct Case {
        double seconds;
        float first_seconds, time;
    } cases[] = {
        {68.3, 68.3f, 0.0f},  {78.3, 68.3f, 8.0f},   {68.8, 68.3f, 0.4f},
        {100.0, 90.0f, 8.0f}, {0.0, 0.0f, 0.0f},     {93.5, 68.3f, 20.16f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(greetings_animation_time(c.seconds, c.first_seconds), c.time, 1e-4)
            << c.seconds << " s from " << c.first_seconds;
    }
}

TEST(GreetingsMotion, FadesCoverOnlyTheFirstBeatAndTheLastThree) {
    std::unique_ptr<Effects::Fader> in = make_fade_in(148, GREETINGS_FADE_IN_BEATS);
    std::unique_ptr<Effects::Fader> out = make_fade_out(204, GREETINGS_FADE_OUT_BEATS);
    struct Case {
        float beat, alpha;
    } cases[] = {
        {148.0f, 1.0f}, {148.5f, 0.5f}, {149.0f, 0.0f}, {160.0f, 0.0f}, {201.0f, 0.0f},
        {202.5f, 0.5f}, {203.97f, 0.99f},
    };
    for (const Case& c : cases) EXPECT_NEAR(overlay(*in, *out, c.beat), c.alpha, 1e-3) << c.beat;
}

TEST(GreetingsLight, FileLightIsKeptAndItsLastLightFollowsTheCamera) {
    const Vector4 eye{100, -500, 200, 1};
    const Vector4 bbox_min{-1000, -300, 0, 1}, bbox_max{1000, 300, 400, 1};
    for (int lights : {1, 2}) {
        TinyModel tiny(lights, eye);
        EXPECT_FALSE(add_greetings_light(tiny.model));
        ASSERT_EQ(tiny.model.lights.size(), static_cast<size_t>(lights));
        Light* moved = follow_viewer(tiny.model, 0, bbox_min, bbox_max);
        EXPECT_EQ(moved, tiny.model.lights.back().get());
        EXPECT_EQ(moved->id, "file light " + std::to_string(lights - 1));
        EXPECT_NEAR(moved->position.x, 100 - 800, 1e-2);
        EXPECT_NEAR(moved->position.y, -500 - 240, 1e-2);
        EXPECT_NEAR(moved->position.z, 200, 1e-2);
        // The shadow range reaches the farthest corner coordinate seen from the light.
        EXPECT_NEAR(moved->shadow_far, 1700, 1e-1);
        if (lights == 2) {
            EXPECT_NEAR(tiny.model.lights[0]->position.x, 0, 1e-6);
            EXPECT_NEAR(tiny.model.lights[0]->position.y, 1, 1e-6);
        }
    }
}

TEST(GreetingsLight, ModelWithoutLightGetsTheDefaultOneAndItFollows) {
    TinyModel tiny(0, Vector4{-300, -400, 120, 1});
    EXPECT_TRUE(add_greetings_light(tiny.model));
    ASSERT_EQ(tiny.model.lights.size(), 1u);
    EXPECT_EQ(tiny.model.lights[0]->id, "default light 1");
    const Light* moved = follow_viewer(tiny.model, 0, Vector4{-10, -20, -5, 1}, Vector4{30, 40, 50, 1});
    EXPECT_EQ(moved, tiny.model.lights[0].get());
    EXPECT_NEAR(moved->position.x, -300 - 24, 1e-2);
    EXPECT_NEAR(moved->position.y, -400 - 32, 1e-2);
    EXPECT_NEAR(moved->position.z, 120, 1e-2);
}

TEST(GreetingsDeathTest, ModelFileWithoutCameraIsReported) {
    // A greetings file of one empty node: it loads, but holds no camera to
    // look through.
    char dir_template[] = "/tmp/pluvos_greetings_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    ASSERT_EQ(process_run({"mkdir", "-p", dir + "/data/pluvos"}, "", 30).status, 0);
    std::ofstream(dir + "/data/pluvos/greetings.dae")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"/></visual_scene>"
           "</library_visual_scenes>\n<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_FATAL(
        {
            if (chdir(dir.c_str()) != 0) exit(2);
            data_mode = DATA_LOOSE;
            test_gl_context();
            PluvoGreetings scene;
            scene.init();
        },
        "No camera in data/pluvos/greetings.dae!");
    process_run({"rm", "-rf", dir}, "", 30);
}

// --- Pictures from the built demo (640 x 480 window, 16:9 picture).

namespace {

// The share (0..1) of the region's pixels in a bright, strong colour, as
// the boards' words are; -1 when it could not be measured.
double ink(const std::string& file, const std::string& region) {
    std::vector<double> v = measure_region(file, region, "%[fx:mean]",
                                           {"-fx", "(saturation>0.5 && lightness>0.35)?1:0"});
    return v.empty() ? -1 : v[0];
}

}  // namespace

TEST(GreetingsPictures, FadeInThenBoardsBetweenBlackBars) {
    const std::string dir = scene_shot_dir("greetings");
    ProcessResult r = take_scene_shots(dir, {"148", "148.5", "150", "170", "201", "202.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string at148 = dir + "/148.png", half = dir + "/148.5.png", full = dir + "/150.png",
                      boards = dir + "/170.png", before_out = dir + "/201.png",
                      out = dir + "/202.5.png";

    // Fully black at the first beat, half way in after half a beat.
    const double black = region_mean(at148, SHOT_PICTURE);
    EXPECT_GE(black, 0.0);
    EXPECT_LT(black, 0.004);
    const double lit = region_mean(full, SHOT_PICTURE);
    EXPECT_GT(lit, 0.12) << "the model is drawn over the dark grey clear";
    const double ratio = region_mean(half, SHOT_PICTURE) / lit;
    EXPECT_GT(ratio, 0.35);
    EXPECT_LT(ratio, 0.65);
    // Half way out one and a half beats into the fade to black.
    const double fading = region_mean(out, SHOT_PICTURE) / region_mean(before_out, SHOT_PICTURE);
    EXPECT_GT(fading, 0.3);
    EXPECT_LT(fading, 0.7);

    // At 170: black bars; inside, the boards' bright inks on their dark
    // faces make a band of strongly coloured pixels above the robots.
    for (const char* bar : {SHOT_TOP_BAR, SHOT_BOTTOM_BAR}) {
        const double m = region_mean(boards, bar);
        EXPECT_GE(m, 0.0) << bar;
        EXPECT_LT(m, 0.002) << bar;
    }
    EXPECT_GT(region_mean(boards, SHOT_PICTURE), 0.12);
    // The street right of the robots (whose glowing skins are coloured
    // too) has no such inks.
    const double board_ink = ink(boards, "640x50+0+175"), floor_ink = ink(boards, "280x100+360+300");
    EXPECT_GT(board_ink, 0.008) << "no greeting words in the boards' band";
    EXPECT_GE(floor_ink, 0.0);
    EXPECT_GT(board_ink, 3 * floor_ink);
}

TEST(GreetingsPictures, LateStartGivesTheSamePictureAsAnEarlierStart) {
    // A run whose only shot is mid-scene starts the scene's clock where a
    // run from the scene's first beat does.
    const std::string early = scene_shot_dir("greetings_early"), late = scene_shot_dir("greetings_late");
    ProcessResult a = take_scene_shots(early, {"148", "170"});
    ProcessResult b = take_scene_shots(late, {"170"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const double d = picture_difference(early + "/170.png", late + "/170.png");
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 0.01);
}
