// The production's real-time run driven by the makers' keys (real presses
// through xdotool): a picture reached by seeking is the --shot of that beat,
// and F1 lays the overlay over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "demo/demo.h"
#include "support/process.h"
#include "util/texture/png_loader.h"
#include "window_support.h"

namespace {

// The spread of brightness over the picture: 0 for a flat one.
int spread(const RgbaImage& image) {
    int low = 255, high = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        int v = std::max({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return high - low;
}

bool production_has_scene_at(float beat) {
    for (int i = 0; i < PRODUCTION_TIMELINE_LENGTH; ++i)
        if (PRODUCTION_TIMELINE[i].start_beat <= beat && beat < PRODUCTION_TIMELINE[i].end_beat) return true;
    return false;
}

TEST(TransportWindow, SeekedPausedPictureIsTheShotAndF1AddsTheOverlay) {
    const float beat = 24.0f;  // CityRise, reached from Home by six bars
    char folder[] = "/tmp/pluvos-transport-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string shot_path = std::string(folder) + "/shot.png";
    ProcessResult shot_run = process_run({PLUVOS_BINARY, "--windowed", "--resolution", "640x480", "--aa", "none",
                                          "--shot", "24=" + shot_path},
                                         PLUVOS_DEMO_DIR, 600, audio_env);
    ASSERT_EQ(shot_run.status, 0) << shot_run.out << shot_run.err;
    const RgbaImage shot = read_png(shot_path);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    // Where the production has a scene, a black frame is no match.
    if (production_has_scene_at(beat)) {
        EXPECT_GT(spread(shot), 30) << "the shot at beat 24 is flat";
    }

    Process demo;
    std::string failure;
    const std::string id = start_windowed_demo(&demo, &failure);
    ASSERT_FALSE(id.empty()) << failure;
    ASSERT_TRUE(wait_until_loaded(id, 240));
    // Paused, then Home and six bars forward: exactly beat 24.
    press(id, "space");
    ASSERT_TRUE(wait_for_output(demo, "paused at beat", 30)) << read_text(demo.out_path);
    press(id, "Home");
    for (int i = 0; i < 6; ++i) press(id, "Right");
    ASSERT_TRUE(wait_for_output(demo, "seek to beat 24.00 (paused)", 30)) << read_text(demo.out_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string seen_path = std::string(folder) + "/seen.png";
    ASSERT_TRUE(window_screenshot(id, seen_path));
    const RgbaImage seen = read_png(seen_path);
    ASSERT_EQ(seen.width, 640);
    ASSERT_EQ(seen.height, 480);
    const Difference to_shot = compare(seen, shot, 0, 0, 640, 480);
    EXPECT_LT(to_shot.mean, 3.0);
    EXPECT_LT(to_shot.changed, 0.01);

    // F1: the overlay in the upper-left corner of the picture, the rest
    // unchanged.
    press(id, "F1");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string overlay_path = std::string(folder) + "/overlay.png";
    ASSERT_TRUE(window_screenshot(id, overlay_path));
    const RgbaImage overlay = read_png(overlay_path);
    ASSERT_EQ(overlay.width, 640);
    ASSERT_EQ(overlay.height, 480);
    const Difference corner = compare(overlay, seen, 0, 0, 320, 240);
    EXPECT_GT(corner.changed, 0.005) << "no overlay in the corner";
    const Difference elsewhere = compare(overlay, seen, 320, 240, 640, 480);
    EXPECT_LT(elsewhere.mean, 1.0);

    press(id, "Escape");
    ProcessResult r = process_wait(&demo, 120);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& p : {shot_path, seen_path, overlay_path}) remove(p.c_str());
    rmdir(folder);
}

}  // namespace
