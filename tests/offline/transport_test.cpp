// The transport's decisions without a window: where each seeking key goes,
// the loop's wrap, the --loop value, and the overlay's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/transport.h"

namespace {

// The production's scene starts, out of order as a timeline may list them.
const std::vector<float> kStarts = {0, 20, 148, 68, 204, 252};
const float kEnd = 292.0f;

TEST(Transport, TargetBeatOfEachSeekingKey) {
    const struct {
        TransportAction action;
        float beat;
        float target;
    } cases[] = {
        {TRANSPORT_BAR_FORWARD, 100.0f, 104.0f},
        {TRANSPORT_BAR_FORWARD, 100.37f, 104.37f},
        {TRANSPORT_BAR_FORWARD, 290.0f, kEnd},  // not past the end of the music
        {TRANSPORT_BAR_BACK, 100.0f, 96.0f},
        {TRANSPORT_BAR_BACK, 2.5f, 0.0f},  // not before beat 0
        {TRANSPORT_HOME, 173.2f, 0.0f},
        {TRANSPORT_HOME, 0.0f, 0.0f},
        // Page Down: the next start strictly after the beat.
        {TRANSPORT_NEXT_SCENE, 0.0f, 20.0f},
        {TRANSPORT_NEXT_SCENE, 19.99f, 20.0f},
        {TRANSPORT_NEXT_SCENE, 20.0f, 68.0f},
        {TRANSPORT_NEXT_SCENE, 100.0f, 148.0f},  // CityRise's second half is no scene start
        // Page Up: the start behind the beat, or the one before it within a
        // beat of a start, so that pressing again keeps going back.
        {TRANSPORT_PREVIOUS_SCENE, 150.0f, 148.0f},
        {TRANSPORT_PREVIOUS_SCENE, 148.0f, 68.0f},
        {TRANSPORT_PREVIOUS_SCENE, 148.9f, 68.0f},
        {TRANSPORT_PREVIOUS_SCENE, 149.1f, 148.0f},
        {TRANSPORT_PREVIOUS_SCENE, 300.0f, 252.0f},
        {TRANSPORT_PREVIOUS_SCENE, 20.5f, 0.0f},
        {TRANSPORT_PREVIOUS_SCENE, 0.5f, 0.0f},
    };
    for (const auto& c : cases) {
        float target = -1.0f;
        ASSERT_TRUE(transport_target_beat(c.action, c.beat, kStarts, kEnd, &target))
            << c.action << " from " << c.beat;
        EXPECT_FLOAT_EQ(target, c.target) << c.action << " from " << c.beat;
    }
}

TEST(Transport, KeysThatDoNotSeek) {
    float target = -1.0f;
    // After the last scene's start there is no next scene.
    EXPECT_FALSE(transport_target_beat(TRANSPORT_NEXT_SCENE, 252.0f, kStarts, kEnd, &target));
    EXPECT_FALSE(transport_target_beat(TRANSPORT_NEXT_SCENE, 10.0f, {}, kEnd, &target));
    for (TransportAction action : {TRANSPORT_NONE, TRANSPORT_PAUSE, TRANSPORT_OVERLAY, TRANSPORT_RELOAD})
        EXPECT_FALSE(transport_target_beat(action, 10.0f, kStarts, kEnd, &target)) << action;
    EXPECT_EQ(target, -1.0f);
    // An empty timeline: Page Up goes to beat 0.
    ASSERT_TRUE(transport_target_beat(TRANSPORT_PREVIOUS_SCENE, 10.0f, {}, kEnd, &target));
    EXPECT_EQ(target, 0.0f);
}

TEST(Transport, LoopWrapsAtItsEndAndFromOutside) {
    LoopRange loop;
    ASSERT_TRUE(parse_loop_range("20:28", &loop));
    const struct {
        float beat;
        bool wraps;
    } cases[] = {{20.0f, false}, {24.0f, false}, {27.999f, false}, {28.0f, true},
                 {28.02f, true}, {19.99f, true}, {0.0f, true},     {104.0f, true}};
    for (const auto& c : cases) {
        float target = -1.0f;
        EXPECT_EQ(loop_wrap(loop, c.beat, &target), c.wraps) << c.beat;
        if (c.wraps) {
            EXPECT_EQ(target, 20.0f) << c.beat;
        }
    }
    float target = -1.0f;
    EXPECT_FALSE(loop_wrap(LoopRange(), 1000.0f, &target));  // no loop: never
}

TEST(Transport, LoopRangeText) {
    LoopRange loop;
    ASSERT_TRUE(parse_loop_range("0:4.5", &loop));
    EXPECT_TRUE(loop.on);
    EXPECT_EQ(loop.from_beat, 0.0f);
    EXPECT_EQ(loop.to_beat, 4.5f);
    for (const char* bad : {"", "20", "20:", ":28", "28:20", "20:20", "-4:8", "20:28:32", "a:b", "20:1e9", "nan:4"}) {
        LoopRange untouched;
        EXPECT_FALSE(parse_loop_range(bad, &untouched)) << bad;
        EXPECT_FALSE(untouched.on) << bad;
    }
}

TEST(Transport, OverlayLinesAndFrameClock) {
    FrameClock clock;
    std::vector<std::string> lines = overlay_lines(0.0f, false, {}, clock, "", 8);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "beat 0.00");
    EXPECT_EQ(lines[1], "no scene");
    EXPECT_EQ(lines[2], "-- fps  -- ms");

    // Frames 20 ms apart: 50 fps; the average follows a change by a tenth.
    for (int i = 0; i <= 10; ++i) frame_clock_tick(&clock, 1.0 + 0.02 * i);
    EXPECT_NEAR(clock.average_seconds, 0.02, 1e-9);
    frame_clock_tick(&clock, 1.2 + 0.04);
    EXPECT_NEAR(clock.average_seconds, 0.022, 1e-9);

    lines = overlay_lines(104.256f, true, {"CityRise", "PluvoPresent"}, clock,
                          "a.vert + b.frag:\n--- Fragment shader compile failed, log:\n\n 0:3(1): error\nmore\n", 3);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "beat 104.26  paused");
    EXPECT_EQ(lines[1], "CityRise, PluvoPresent");
    EXPECT_EQ(lines[2], "45.5 fps  22.0 ms");
    // The log's first lines, empty ones skipped, at most the number asked.
    EXPECT_EQ(lines[3], "a.vert + b.frag:");
    EXPECT_EQ(lines[4], "--- Fragment shader compile failed, log:");
    EXPECT_EQ(lines[5], " 0:3(1): error");
}

}  // namespace
