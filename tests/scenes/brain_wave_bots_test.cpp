// The brain-wave robots: the zoom, wobble, roll and blur as tables, which
// part of the model each pass shows, then pictures of the production shot at
// beats of the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "scenes/brain_wave_bots/brain_wave_bots_motion.h"
#include "production_shots.h"
#include "util/objects3d/objects3d.h"

TEST(BrainWaveBotsMotion, ZoomNarrowsRestsAndWidens) {
    struct Case {
        float since_first, degrees, blur_factor;
    } cases[] = {
        {0.0f, 173.0f, 1.04f}, {8.0f, 109.0f, 0.92f}, {16.0f, 45.0f, 0.8f}, {24.0f, 45.0f, 0.8f},
        {32.0f, 45.0f, 0.8f},  {40.0f, 109.0f, 0.92f}, {48.0f, 173.0f, 1.04f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(bots_zoom_degrees(c.since_first), c.degrees, 1e-4) << c.since_first;
        EXPECT_NEAR(bots_blur_factor(c.since_first), c.blur_factor, 1e-5) << c.since_first;
    }
    // The field of view adds the wobble of the beat: at the scene's first
    // frame (beat 204, a whole number of swings) it is zero, a beat later +2.
    EXPECT_NEAR(bots_yfov(0.0f, 204.0f), 173.0f, 1e-3);
    EXPECT_NEAR(bots_yfov(1.0f, 205.0f), 165.0f + 2.0f, 1e-3);
    EXPECT_NEAR(bots_yfov(20.0f, 227.0f), 45.0f - 2.0f, 1e-3);
}

TEST(BrainWaveBotsMotion, WobbleSwingsTwoDegreesEveryFourBeats) {
    for (float beat : {204.0f, 204.5f, 205.0f, 217.3f, 230.75f}) {
        EXPECT_NEAR(bots_fov_wobble(beat), bots_fov_wobble(beat + 4.0f), 1e-3) << beat;
        EXPECT_NEAR(bots_fov_wobble(beat), -bots_fov_wobble(beat + 2.0f), 1e-3) << beat;
        EXPECT_LE(std::fabs(bots_fov_wobble(beat)), 2.0f + 1e-5f);
    }
    EXPECT_NEAR(bots_fov_wobble(205.0f), 2.0f, 1e-4);
    EXPECT_NEAR(bots_fov_wobble(207.0f), -2.0f, 1e-4);
}

TEST(BrainWaveBotsMotion, CameraRollsOnceEveryEightBeats) {
    for (float beat : {204.0f, 206.0f, 213.5f, 240.25f}) {
        float x0, y0, x1, y1, x2, y2;
        bots_camera_up(beat, x0, y0);
        bots_camera_up(beat + 8.0f, x1, y1);
        bots_camera_up(beat + 4.0f, x2, y2);
        EXPECT_NEAR(x0, x1, 1e-4) << beat;
        EXPECT_NEAR(y0, y1, 1e-4) << beat;
        EXPECT_NEAR(x0, -x2, 1e-4) << beat;  // half a roll later it leans the other way
        EXPECT_NEAR(y0, -y2, 1e-4) << beat;
        EXPECT_NEAR(std::hypot(x0, y0), 0.3f, 1e-5) << beat;
    }
}

TEST(BrainWaveBotsMotion, CameraCirclesTheCentreAtHalfTheSize) {
    const Vector4 center{10, -20, 30, 1};
    const float extent = 1000;
    for (float beat : {0.0f, 204.0f, 211.0f, 251.9f}) {
        Vector4 eye;
        bots_camera_eye(center, extent, beat, eye);
        EXPECT_NEAR(std::hypot(eye.x - center.x, eye.y - center.y), 500.0f, 1e-2) << beat;
        EXPECT_NEAR(eye.z, center.z + 200.0f, 1e-3) << beat;
        EXPECT_FALSE(std::isnan(eye.x)) << beat;
    }
}

TEST(BrainWaveBotsMotion, BlurIntensitySwingsBetweenFourAndSixEachBeat) {
    struct Case {
        float beat, intensity;
    } cases[] = {{204.0f, 5.0f}, {204.25f, 6.0f}, {204.5f, 5.0f}, {204.75f, 4.0f}, {230.25f, 6.0f}};
    for (const Case& c : cases) EXPECT_NEAR(bots_blur_intensity(c.beat), c.intensity, 1e-3) << c.beat;
    for (float beat = 204.0f; beat < 206.0f; beat += 0.05f) {
        EXPECT_GE(bots_blur_intensity(beat), 4.0f - 1e-5f);
        EXPECT_LE(bots_blur_intensity(beat), 6.0f + 1e-5f);
        EXPECT_NEAR(bots_blur_intensity(beat), bots_blur_intensity(beat + 1.0f), 1e-3);
    }
}

TEST(BrainWaveBotsMotion, LightOrbitsAboveTheCentre) {
    const Vector4 center{0, 0, 100, 1};
    const Vector4 start = bots_light_position(center, 800, 0);
    EXPECT_NEAR(start.x, 0.0f, 1e-4);
    EXPECT_NEAR(start.y, -400.0f, 1e-3);
    EXPECT_NEAR(start.z, 500.0f, 1e-3);
    const Vector4 later = bots_light_position(center, 800, 5.2359877f);  // a quarter turn at 0.3 rad/s
    EXPECT_NEAR(later.x, 400.0f, 1e-2);
    EXPECT_NEAR(later.y, 0.0f, 1e-2);
}

namespace {

// A model tree like the scene's: the wire pluvo, a robot with a joint child,
// and a ribbon, below the master node.
struct PassModel {
    Objects3D model;
    PassModel() {
        const char* ids[] = {"Master node", "bots_wire", "bot01", "bot01_hip", "brainwave01"};
        const int parents[] = {-1, 0, 0, 2, 0};
        for (int i = 0; i < 5; i++) {
            std::unique_ptr<Node> node(new Node());
            node->id = ids[i];
            node->parent = parents[i];
            node->this_index = i;
            if (parents[i] >= 0) model.nodes[parents[i]]->children.push_back(i);
            model.nodes.push_back(std::move(node));
        }
        model.master_node = model.nodes[0].get();
    }
    bool visible(int i) const { return model.nodes[i]->visible; }
};

}  // namespace

TEST(BrainWaveBotsMotion, WirePassShowsOnlyTheWireAndTheSolidPassTheRest) {
    PassModel m;
    bots_show_wire_pass(m.model);
    EXPECT_TRUE(m.visible(1));
    EXPECT_FALSE(m.visible(2));
    EXPECT_FALSE(m.visible(3));
    EXPECT_FALSE(m.visible(4));
    bots_show_solid_pass(m.model);
    EXPECT_FALSE(m.visible(1));
    EXPECT_TRUE(m.visible(0));
    EXPECT_TRUE(m.visible(2));
    EXPECT_TRUE(m.visible(3));
    EXPECT_TRUE(m.visible(4));
    // And back again: nothing of the solid pass stays visible in the wire pass.
    bots_show_wire_pass(m.model);
    EXPECT_TRUE(m.visible(1));
    EXPECT_FALSE(m.visible(2));
    EXPECT_FALSE(m.visible(4));
}

namespace {

// The traces' colours: cyan (pure, unlike the wire's paler cyan), orange
// and yellow.
bool trace_cyan(int r, int g, int b) { return g > 170 && b > 170 && r < 60; }
bool trace_orange(int r, int g, int b) { return r > 190 && g > 80 && g < 170 && b < 80; }
bool trace_yellow(int r, int g, int b) { return r > 190 && g > 190 && b < 90; }

struct BrainWaveBotsPicturesRun {
    static const char* name() { return "bots"; }
    static std::vector<std::string> beats() { return {"206", "228", "228.5", "230"}; }
};
using BrainWaveBotsPictures = SharedShots<BrainWaveBotsPicturesRun>;

}  // namespace

TEST_F(BrainWaveBotsPictures, BrainWavesShowTheTracesColours) {
    for (const char* beat : {"228", "230"}) {
        const Shot& s = shot(beat);
        ASSERT_FALSE(s.empty()) << beat << log;
        EXPECT_EQ(bar_maximum(s), 0) << beat;
        // The glow of the yellow traces (made at half size) covers much of
        // the cyan, the more so since the ring of robots (and their waves)
        // stands closer together; its outer edges stay pure (a few dozen
        // pixels; none without the waves).
        EXPECT_GT(count_pixels(s, trace_cyan), 15) << beat;
        // The blur turns most of the thin orange lines yellow; their edges stay orange.
        EXPECT_GT(count_pixels(s, trace_orange), 30) << beat;
        EXPECT_GT(count_pixels(s, trace_yellow), 100) << beat;
    }
}

TEST_F(BrainWaveBotsPictures, TracesMoveWithTheMusic) {
    ASSERT_FALSE(shot("228").empty()) << log;
    ASSERT_FALSE(shot("228.5").empty()) << log;
    EXPECT_GT(picture_difference(shot("228"), shot("228.5")), 3.0);
}

TEST_F(BrainWaveBotsPictures, WideZoomAtTheStartDiffersFromTheMiddle) {
    ASSERT_FALSE(shot("206").empty()) << log;
    ASSERT_FALSE(shot("228").empty()) << log;
    EXPECT_GT(picture_difference(shot("206"), shot("228")), 10.0);
    // Seen through 170 degrees the group is small; at 45 it fills the picture.
    EXPECT_LT(covered_fraction(shot("206")), covered_fraction(shot("228")));
}

// A shot at beat 228 alone starts the scene late: its first frame is primed
// at beat 204. A run whose first shot is at beat 204 draws that frame itself.
TEST(BrainWaveBotsFirstFrame, ALateStartSeesTheSamePictureAsARunFromTheStart) {
    std::string log;
    std::map<std::string, Shot> alone = take_shots("bots_alone", {"228"}, &log);
    std::map<std::string, Shot> after = take_shots("bots_after", {"204", "228"}, &log);
    ASSERT_FALSE(alone["228"].empty()) << log;
    ASSERT_FALSE(after["228"].empty()) << log;
    EXPECT_LT(picture_difference(alone["228"], after["228"]), 1.0);
}
