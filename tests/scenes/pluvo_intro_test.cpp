// The opening: its panel, flash, light, shake and block arithmetic, then its
// pictures in the production and a second instance in one process.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/offline.h"
#include "scenes/pluvo_intro/pluvo_intro.h"
#include "scenes/pluvo_intro/pluvo_intro_motion.h"
#include "support/gl_context.h"
#include "support/process.h"
#include "util/data/datafile.h"
#include "util/music/music.h"
#include "util/texture/png_loader.h"

// --- Motion tables.

TEST(IntroMotion, PanelsFlipInShowAndFlipOutInFourBeatBlocks) {
    struct Case {
        float beat;
        int block;
        float degrees;
    } cases[] = {
        {0.0f, -1, 0},   {3.99f, -1, 0},  {4.0f, 0, -90},  {4.25f, 0, -45}, {4.5f, 0, 0},
        {6.0f, 0, 0},    {7.5f, 0, 0},    {7.75f, 0, 45},  {8.25f, 1, -45}, {12.5f, 2, 0},
        {16.0f, 3, -90}, {16.25f, 3, -45}, {18.0f, 3, 0},  {19.75f, 3, 45}, {20.0f, -1, 0},
        {25.0f, -1, 0},
    };
    for (const Case& c : cases) {
        const IntroPanel panel = intro_panel(c.beat);
        EXPECT_EQ(panel.block, c.block) << "beat " << c.beat;
        if (c.block >= 0) {
            EXPECT_NEAR(panel.degrees, c.degrees, 1e-3) << "beat " << c.beat;
        }
    }
}

TEST(IntroMotion, FlashRisesAndFallsJustAfterThePanelFaces) {
    struct Case {
        float beat;
        float r, g, b;
    } cases[] = {
        {4.25f, 0, 0, 0},  {4.5f, 0, 0, 0},      {4.575f, 0.5f, 0.5f, 0.5f}, {4.65f, 1, 1, 1},
        {4.725f, 0.5f, 0.5f, 0.5f}, {4.8f, 0, 0, 0}, {5.5f, 0, 0, 0}, {7.9f, 0, 0, 0},
        {8.65f, 1, 1, 1},  {12.65f, 1, 1, 1},
        // The pluvo panel's block flashes red.
        {16.575f, 0.5f, 0, 0}, {16.65f, 1, 0, 0}, {16.8f, 0, 0, 0}, {19.5f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const IntroPanel panel = intro_panel(c.beat);
        EXPECT_NEAR(panel.flash.x, c.r, 1e-3) << "beat " << c.beat;
        EXPECT_NEAR(panel.flash.y, c.g, 1e-3) << "beat " << c.beat;
        EXPECT_NEAR(panel.flash.z, c.b, 1e-3) << "beat " << c.beat;
        EXPECT_EQ(panel.flash.w, 0.0f) << "beat " << c.beat;
    }
    // Before the first panel nothing flashes.
    for (float beat = 0; beat < 4; beat += 0.05f) EXPECT_EQ(intro_panel(beat).flash.x, 0.0f) << beat;
}

TEST(IntroMotion, ShakeStaysWithinFiveUnitsOnXAndZ) {
    struct Case {
        int r1, r2;
        float x, z;
    } cases[] = {{0, 0, -5, -5}, {32767, 32767, 5, 5}, {32767, 0, 5, -5}, {16384, 8192, 0.00015f, -2.49992f}};
    for (const Case& c : cases) {
        const Vector4 d = intro_shake_offset(c.r1, c.r2);
        EXPECT_NEAR(d.x, c.x, 1e-4);
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_NEAR(d.z, c.z, 1e-4);
    }
    srand(7);
    for (int i = 0; i < 2000; ++i) {
        const Vector4 d = intro_shake_offset(rand() & 32767, rand() & 32767);
        ASSERT_GE(d.x, -5.0f);
        ASSERT_LE(d.x, 5.0f);
        ASSERT_GE(d.z, -5.0f);
        ASSERT_LE(d.z, 5.0f);
        ASSERT_EQ(d.y, 0.0f);
    }
}

TEST(IntroMotion, ShakenViewIsTheSavedViewTimesTheOffset) {
    Matrix4 saved;
    mat_look_at(saved, 0, -760, 240, 0, 40, 190, 0, 0, 1);
    const Vector4 offset{3, 0, -4, 1};
    Matrix4 move, expected;
    move[12] = offset.x;
    move[13] = offset.y;
    move[14] = offset.z;
    mat_multiply(saved, move, expected);
    const Matrix4 view = intro_shaken_view(saved, offset);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(view[i], expected[i], 1e-3) << "element " << i;
    // Only the translation column moves.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(view[i], saved[i]) << "element " << i;
}

TEST(IntroMotion, BlocksAndShakeFollowTheBeat) {
    EXPECT_NEAR(intro_dense_blocks_time(19.5f), 5.0f, 1e-5);
    EXPECT_NEAR(intro_dense_blocks_time(19.0f), 0.0f, 1e-5);
    EXPECT_NEAR(intro_sparse_blocks_time(0.0f), 80.0f, 1e-5);
    EXPECT_NEAR(intro_sparse_blocks_time(19.0f), 89.5f, 1e-5);
    struct Case {
        float beat;
        bool shaking;
    } cases[] = {{0, false}, {18.99f, false}, {19.0f, true}, {19.5f, true}, {20.0f, true}, {20.01f, false}};
    for (const Case& c : cases) EXPECT_EQ(intro_shaking(c.beat), c.shaking) << c.beat;
}

TEST(IntroMotion, LightOrbitsAtHalfTheSceneSize) {
    const Vector4 center{10, 20, 30, 1};
    const float extent = 1000;
    for (float s = 0; s < 10; s += 0.37f) {
        const Vector4 p = intro_light_position(center, extent, s);
        EXPECT_NEAR(std::hypot(p.x - center.x, p.y - center.y), 500.0f, 0.05f) << s;
        EXPECT_LE(std::fabs(p.z - center.z), 500.0f + 1e-3f) << s;
    }
    // At 0 seconds the angle is -10 radians.
    const Vector4 p0 = intro_light_position(center, extent, 0);
    EXPECT_NEAR(p0.x, 10 - 500 * std::sin(-10.0f), 1e-2);
    EXPECT_NEAR(p0.y, 20 - 500 * std::cos(-10.0f), 1e-2);
    EXPECT_NEAR(p0.z, 30 + 500 * std::sin(-10.0f), 1e-2);
}

TEST(IntroMotion, CentreIsTheMeanOfTheFourMidpoints) {
    const Vector4 mid[4] = {{0, 0, 0, 1}, {4, 0, 8, 1}, {0, 12, 0, 1}, {8, 4, 4, 1}};
    const Vector4 c = intro_center(mid);
    EXPECT_FLOAT_EQ(c.x, 3);
    EXPECT_FLOAT_EQ(c.y, 4);
    EXPECT_FLOAT_EQ(c.z, 3);
}

// --- Pictures.

namespace {

// A picture as 8-bit RGBA, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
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
    const size_t stride = static_cast<size_t>(out.width) * 4;
    out.rgba.resize(stride * out.height);
    for (int y = 0; y < out.height; ++y) {
        std::copy(image.pixels + stride * (out.height - 1 - y), image.pixels + stride * (out.height - y),
                  out.rgba.begin() + stride * y);
    }
    image_free(&image);
    return out;
}

// Mean brightness (0..255, the mean of r, g and b) of a rectangle given in
// fractions of the picture.
double mean_brightness(const Picture& p, double x0, double y0, double x1, double y1) {
    double sum = 0;
    long n = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y)
        for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
            const unsigned char* c = p.at(x, y);
            sum += (c[0] + c[1] + c[2]) / 3.0;
            ++n;
        }
    return n ? sum / n : 0;
}

// Brightest channel of a band of rows.
int max_channel(const Picture& p, int y0, int y1) {
    int m = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int k = 0; k < 3; ++k) m = std::max(m, static_cast<int>(p.at(x, y)[k]));
    return m;
}

// Runs the built demo on the production with one shot per beat (640x480
// window, 16:9 picture: 60-pixel bars above and below) and reads them.
std::vector<Picture> production_shots(const std::string& name, const std::vector<std::string>& beats) {
    const std::string dir = ::testing::TempDir() + "pluvos_intro_" + name + "_" + std::to_string(getpid());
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
    }
    return pictures;
}

// Share of the pixels between the bars (rows 60 to 420) that are black in
// every channel: the blocks are black squares, darker than anything the
// lit stage and the clear colour give.
double black_share(const Picture& p) {
    long black = 0, n = 0;
    for (int y = 60; y < 420; ++y)
        for (int x = 0; x < p.width; ++x, ++n) {
            const unsigned char* c = p.at(x, y);
            black += c[0] <= 3 && c[1] <= 3 && c[2] <= 3;
        }
    return n ? static_cast<double>(black) / n : 0;
}

}  // namespace

// One run for every intro picture: the model at beat 10, the flash, and the
// closing blocks.
TEST(IntroPictures, ModelFlashAndClosingBlocks) {
    const std::vector<Picture> shots = production_shots("main", {"4.65", "4.9", "10", "18", "19.5"});
    ASSERT_EQ(shots.size(), 5u);
    for (const Picture& p : shots) ASSERT_EQ(p.height, 480);
    const Picture &flash = shots[0], &after = shots[1], &mid = shots[2], &before_end = shots[3],
                  &closing = shots[4];

    // Beat 10: black bars, and inside them a lit model, not the clear colour.
    EXPECT_EQ(max_channel(mid, 0, 60), 0);
    EXPECT_EQ(max_channel(mid, 420, 480), 0);
    EXPECT_GT(mean_brightness(mid, 0, 0.125, 1, 0.875), 20.0);
    EXPECT_GT(max_channel(mid, 60, 420), 200);

    // The white flash at 4.65 brightens the panel's region against 4.9, when
    // the panel faces the camera in the same pose without a flash.
    const double panel_flash = mean_brightness(flash, 0.36, 0.22, 0.64, 0.42);
    const double panel_plain = mean_brightness(after, 0.36, 0.22, 0.64, 0.42);
    EXPECT_GT(panel_flash, panel_plain + 40) << panel_flash << " vs " << panel_plain;

    // At 19.5 the 1500 closing blocks sweep through: far more of the
    // picture is covered by black blocks than at 18, when only the 50
    // sparse ones float there.
    const double dense = black_share(closing), sparse = black_share(before_end);
    EXPECT_GT(dense, sparse + 0.02) << dense << " vs " << sparse;
    EXPECT_GT(dense, sparse * 3) << dense << " vs " << sparse;
}

// --- Two instances in one process.

namespace {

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

// A Demo running only a new opening, its random blocks placed from the
// offline seed, on the virtual clock.
std::unique_ptr<Demo> intro_demo(int width, int height) {
    srand(OFFLINE_RANDOM_SEED);
    std::unique_ptr<Demo> demo(new Demo(16.0f / 9.0f, {{new PluvoIntro(), 0, 20}}));
    demo->resize(width, height);
    offline_begin(demo.get());
    return demo;
}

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

// A second opening in the same process shakes about its own camera's view
// and flips its own panels: its first frame in the last beat equals the
// first instance's.
TEST(IntroInstances, ASecondInstanceShowsTheSameFirstFrame) {
    const int w = 320, h = 180;
    open_demo_folder(w, h);
    std::unique_ptr<Demo> first = intro_demo(w, h);
    const std::vector<unsigned char> a = frame_at(first.get(), 19.5f);
    frame_at(first.get(), 19.9f);
    std::unique_ptr<Demo> second = intro_demo(w, h);
    const std::vector<unsigned char> b = frame_at(second.get(), 19.5f);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_LT(differing_bytes(a, b), a.size() / 1000);
    size_t lit = 0;
    for (unsigned char c : a) lit += c > 40;
    EXPECT_GT(lit, a.size() / 50);
}
