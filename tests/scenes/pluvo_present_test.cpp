// The cast presentation: its turn and wipe arithmetic, the circling camera
// and light, then its pictures in the production, where a run begins, and
// two instances in one process.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/offline.h"
#include "scenes/pluvo_present/pluvo_present.h"
#include "scenes/pluvo_present/pluvo_present_motion.h"
#include "support/gl_context.h"
#include "support/process.h"
#include "util/data/datafile.h"
#include "util/music/music.h"
#include "util/texture/png_loader.h"

// --- Motion tables.

TEST(PresentMotion, TurnsOfEightBeatsWithAOneBeatWipe) {
    // The scene starts at beat 68; u is counted from there.
    struct Case {
        float beat;
        int current, previous;
        bool changing;
        float previous_from_top, current_from_top;
    } cases[] = {
        {68.0f, 0, 4, true, 0, 1},      // the building whole, model 0 wholly cut away
        {68.25f, 0, 4, true, 0.25f, 0.75f},
        {68.5f, 0, 4, true, 0.5f, 0.5f},
        {69.0f, 0, 4, true, 1, 0},      // the building gone, model 0 whole
        {69.01f, 0, 4, false, 0, 0},
        {75.99f, 0, 4, false, 0, 0},
        {76.0f, 1, 0, true, 0, 1},
        {76.5f, 1, 0, true, 0.5f, 0.5f},
        {84.0f, 2, 1, true, 0, 1},
        {92.0f, 3, 2, true, 0, 1},
        {99.99f, 3, 2, false, 0, 0},
        {100.0f, 4, 3, true, 0, 1},
        {104.0f, 4, 3, false, 0, 0},
        {107.99f, 4, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        const PresentTurn t = present_turn(c.beat - 68.0f);
        EXPECT_EQ(t.current, c.current) << "beat " << c.beat;
        EXPECT_EQ(t.previous, c.previous) << "beat " << c.beat;
        EXPECT_EQ(t.changing, c.changing) << "beat " << c.beat;
        EXPECT_NEAR(t.previous_clip_from_top, c.previous_from_top, 1e-4) << "beat " << c.beat;
        EXPECT_NEAR(t.current_clip_from_top, c.current_from_top, 1e-4) << "beat " << c.beat;
    }
    // No wipe anywhere while the phase is past one beat.
    for (float u = 0; u < 40; u += 0.1f) {
        const PresentTurn t = present_turn(u);
        ASSERT_GE(t.current, 0);
        ASSERT_LT(t.current, 5);
        if (t.phase > 1.0f) {
            ASSERT_FALSE(t.changing) << u;
            ASSERT_EQ(t.previous_clip_from_top, 0.0f) << u;
            ASSERT_EQ(t.current_clip_from_top, 0.0f) << u;
        }
    }
    // The five turns fill the 40 beats; a longer run starts over.
    EXPECT_EQ(present_turn(40.5f).current, 0);
    // A time a hair before the first frame still names a model.
    EXPECT_EQ(present_turn(-0.0001f).current, 0);
}

TEST(PresentMotion, CameraAndLightCircleTheCurrentModel) {
    const Vector4 q{100, -50, 80, 1};
    const float e = 400;
    for (float g = 0; g < 12; g += 0.41f) {
        const Vector4 eye = present_camera_eye(q, e, g);
        EXPECT_NEAR(std::hypot(eye.x - q.x, eye.y - q.y), e * 0.825f, 0.05f) << g;
        EXPECT_NEAR(eye.z, q.z + e * 0.825f, 1e-3) << g;
        const Vector4 light = present_light_position(q, e, g);
        EXPECT_NEAR(std::hypot(light.x - q.x, light.y - q.y), e * 0.5f, 0.05f) << g;
        EXPECT_NEAR(light.z, q.z + e * 0.5f, 1e-3) << g;
    }
    // At the first frame the camera looks from the front (-y).
    const Vector4 eye0 = present_camera_eye(q, e, 0);
    EXPECT_NEAR(eye0.x, q.x, 1e-3);
    EXPECT_NEAR(eye0.y, q.y - e * 0.825f, 1e-3);
    EXPECT_EQ(present_camera_index(0), 0);
    EXPECT_EQ(present_camera_index(3), 0);
    EXPECT_EQ(present_camera_index(4), 1);
}

// --- Pictures.

namespace {

// A picture as 8-bit RGB, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

Picture read_picture(const std::string& path) {
    Picture out;
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) return out;
    Image image;
    const bool ok = png_read(fp, &image);
    fclose(fp);
    if (!ok) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    // The loader delivers RGBA rows bottom first.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int k = 0; k < 3; ++k)
                out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + k] =
                    image.pixels[(static_cast<size_t>(out.height - 1 - y) * out.width + x) * 4 + k];
    image_free(&image);
    return out;
}

// Runs the built demo on the production (640x480 window, 16:9 picture with
// 60-pixel bars) with one shot per beat and reads them.
std::vector<Picture> production_shots(const std::string& name, const std::vector<std::string>& beats) {
    const std::string dir = ::testing::TempDir() + "pluvos_present_" + name + "_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::vector<std::string> args = {PLUVOS_BINARY, "--windowed", "--resolution", "640x480",
                                     "--aspect", "16:9", "--aa", "none"};
    for (const std::string& beat : beats) {
        args.push_back("--shot");
        args.push_back(beat + "=" + dir + "/" + beat + ".png");
    }
    ProcessResult r = process_run(args, PLUVOS_DEMO_DIR, 600, {"SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Picture> pictures;
    for (const std::string& beat : beats) {
        pictures.push_back(read_picture(dir + "/" + beat + ".png"));
        EXPECT_EQ(pictures.back().width, 640) << beat;
        EXPECT_EQ(pictures.back().height, 480) << beat;
    }
    return pictures;
}

// Mean brightness (0..255, mean of r, g, b) of a rectangle of pixels.
double mean_brightness(const Picture& p, int x0, int y0, int x1, int y1) {
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += (p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2]) / 3.0;
    return n ? sum / n : 0;
}

// Share of the pixels of a rectangle that differ by more than `threshold` in
// some channel.
double changed_share(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1, int threshold) {
    long changed = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            for (int k = 0; k < 3; ++k)
                if (std::abs(a.at(x, y)[k] - b.at(x, y)[k]) > threshold) {
                    ++changed;
                    break;
                }
    return n ? static_cast<double>(changed) / n : 0;
}

int max_channel(const Picture& p, int y0, int y1) {
    int m = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int k = 0; k < 3; ++k) m = std::max(m, static_cast<int>(p.at(x, y)[k]));
    return m;
}

// The picture inside the bars: rows 60 to 420; the strip is its left 30 %.
const int TOP = 60, BOTTOM = 420, STRIP = 192;

}  // namespace

TEST(PresentPictures, FiveModelsInTurnWithTheirPortraitsWhereverTheRunBegins) {
    const std::vector<Picture> run = production_shots("run", {"70", "72", "80", "88", "90", "96", "104"});
    const std::vector<Picture> alone = production_shots("alone", {"90"});
    ASSERT_EQ(run.size(), 7u);
    ASSERT_EQ(alone.size(), 1u);
    const Picture* turns[5] = {&run[1], &run[2], &run[3], &run[5], &run[6]};

    for (int i = 0; i < 5; ++i) {
        const Picture* p = turns[i];
        EXPECT_EQ(max_channel(*p, 0, TOP), 0);
        EXPECT_EQ(max_channel(*p, BOTTOM, 480), 0);
        // The portrait strip is added onto the dark scene (clear colour 13,
        // the model standing right of it): the left 30 % is at least about
        // as much brighter than the clear colour as the turn's portrait is
        // bright on its own.
        const Picture portrait =
            read_picture(std::string(PLUVOS_DEMO_DIR) + "/data/pluvos/bots" + std::to_string(i + 1) + ".png");
        ASSERT_GT(portrait.width, 0) << i;
        const double own = mean_brightness(portrait, 0, 0, portrait.width, portrait.height);
        const double strip = mean_brightness(*p, 0, TOP, STRIP, BOTTOM);
        EXPECT_GT(own, 10.0) << i;
        EXPECT_GT(strip, 13 + 0.75 * own) << i << ": " << strip << " against a portrait of " << own;
    }
    // Five different models (and portraits): every pair of turns differs
    // over a good part of the picture right of the strip and inside it.
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) {
            EXPECT_GT(changed_share(*turns[i], *turns[j], STRIP, TOP, 640, BOTTOM, 30), 0.05)
                << "turns " << i << " and " << j;
            EXPECT_GT(changed_share(*turns[i], *turns[j], 0, TOP, STRIP, BOTTOM, 30), 0.05)
                << "portraits " << i << " and " << j;
        }
    // Beat 90 alone shows what beat 90 shows in a run that began at 70.
    EXPECT_LT(changed_share(run[4], alone[0], 0, 0, 640, 480, 24), 0.002);
}

// --- Two instances in one process.

namespace {

// The demo's folder, a window and the packed data, once per process.
void open_demo_folder(int width, int height) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(chdir(PLUVOS_DEMO_DIR), 0);
    test_gl_context(width, height);
    static bool data_read = false;
    if (!data_read) {
        data_mode = DATA_READ;
        read_datafile();
        data_read = true;
    }
}

// A Demo running only `scene` over [start, end) on the virtual clock.
std::unique_ptr<Demo> scene_demo(Scene* scene, float start, float end, int width, int height) {
    std::unique_ptr<Demo> demo(new Demo(16.0f / 9.0f, {{scene, start, end}}));
    demo->resize(width, height);
    offline_begin(demo.get());
    return demo;
}

// Draws the frame at `beat` (no priming: it is the scene's first frame) and
// reads the window.
std::vector<unsigned char> frame_at(Demo* demo, float beat) {
    demo->music->set_virtual_seconds(demo->music->seconds_at_beat(beat));
    demo->draw_frame();
    std::vector<unsigned char> rgb;
    read_window_rgb(demo->width, demo->height, &rgb);
    return rgb;
}

size_t differing_bytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += std::abs(a[i] - b[i]) > 8;
    return n;
}

}  // namespace

// Each instance counts its turns from its own first frame: a second
// presentation whose first frame comes at beat 76 starts with the same
// picture as a first one whose first frame came at 72 and has run on since.
TEST(PresentInstances, EachInstanceStartsItsTurnsAtItsOwnFirstFrame) {
    const int w = 320, h = 180;
    open_demo_folder(w, h);
    std::unique_ptr<Demo> first = scene_demo(new PluvoPresent(), 68, 108, w, h);
    const std::vector<unsigned char> a = frame_at(first.get(), 72);
    frame_at(first.get(), 90);
    std::unique_ptr<Demo> second = scene_demo(new PluvoPresent(), 68, 108, w, h);
    const std::vector<unsigned char> b = frame_at(second.get(), 76);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_LT(differing_bytes(a, b), a.size() / 1000);
    // And it is a picture, not an empty frame.
    size_t lit = 0;
    for (unsigned char c : a) lit += c > 40;
    EXPECT_GT(lit, a.size() / 50);
}
