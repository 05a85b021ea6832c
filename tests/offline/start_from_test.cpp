// A real-time run started at a later beat (--from): its first frame on the
// sound device's clock shows that beat, and the music plays on from there.
#include <gtest/gtest.h>

#include <algorithm>

#include "offline/demo_fixture.h"
#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "util/music/music.h"

namespace {

TEST(StartFrom, FirstFrameAtTheBeatWithTheMusicPlayingFromThere) {
    const float from = 100.0f;
    const double run_seconds = 1.0;
    ProbeScene* probe = new ProbeScene(run_seconds);
    std::unique_ptr<Demo> demo = make_test_demo(320, 180, {{probe, 0.0f, 5000.0f}});
    ASSERT_NE(demo, nullptr);
    demo->start(from);
    demo->run();  // until the probe's quit request

    // The scene runs since beat 0: before the run it saw its own start on the
    // virtual clock, as in a run from the beginning.
    ASSERT_GE(probe->renders.size(), 3u);
    EXPECT_TRUE(probe->renders[0].virtual_clock);
    EXPECT_EQ(probe->renders[0].beat, 0.0f);

    const ProbeRender& first = probe->renders[1];
    const ProbeRender& last = probe->renders.back();
    EXPECT_FALSE(first.virtual_clock);
    EXPECT_FALSE(last.virtual_clock);
    // Within one frame of the beat asked for: the first frame's own length,
    // or a frame at 60 per second if that was shorter.
    const double frame_seconds = std::max(1.0 / 60.0, probe->renders[2].wall_seconds - first.wall_seconds);
    const double frame_beats = frame_seconds * demo->music->bpm / 60.0;
    EXPECT_NEAR(first.beat, from, frame_beats);

    // The music plays on from there: the device has taken sound, and the
    // position has moved on with the time that has passed. (SDL's dummy
    // driver paces itself by sleeping one buffer after each callback, so on
    // a busy machine it falls behind the wall clock by some per cent; having
    // filled two buffers at once at the start, it is never ahead by more.)
    EXPECT_TRUE(demo->music->is_playing());
    EXPECT_GT(audio_stream_frames_handed(demo->music->stream), 0);
    EXPECT_GE(last.wall_seconds - first.wall_seconds, run_seconds);
    const double moved = last.seconds - first.seconds;
    const double passed = last.wall_seconds - first.wall_seconds;
    EXPECT_GT(moved, 0.5 * passed);
    EXPECT_LT(moved, passed + 2.0 * audio_device_buffer_frames() / AUDIO_RATE);
    EXPECT_NEAR(first.seconds, demo->music->seconds_at_beat(from), frame_seconds);
}

}  // namespace

namespace {

// The warm-up behind the loading screen draws every scene once at its start
// beat on a held clock (its first-frame values, as priming sets them) and
// leaves every scene started: a run from any beat then primes nothing more.
// Then it draws each later start as the show reaches it: the frame just
// before (the scene that ends there) and the one just after.
TEST(WarmUp, DrawsEachSceneAtItsStartThenEachChangeOfScene) {
    ProbeScene* early = new ProbeScene(0.0);
    ProbeScene* late = new ProbeScene(0.0);
    std::unique_ptr<Demo> demo = make_test_demo(320, 180, {{early, 0.0f, 20.0f}, {late, 20.0f, 29.0f}});
    ASSERT_NE(demo, nullptr);
    demo->warm_up();

    ASSERT_EQ(early->renders.size(), 2u);
    ASSERT_EQ(late->renders.size(), 2u);
    EXPECT_EQ(early->renders[0].beat, 0.0f);
    EXPECT_EQ(late->renders[0].beat, 20.0f);
    EXPECT_TRUE(late->renders[0].virtual_clock);
    EXPECT_NEAR(late->renders[0].seconds, demo->music->seconds_at_beat(20.0f), 1e-6);
    EXPECT_GT(early->renders[1].beat, 19.9f);
    EXPECT_LT(early->renders[1].beat, 20.0f);
    EXPECT_GT(late->renders[1].beat, 20.0f);
    EXPECT_LT(late->renders[1].beat, 20.1f);
    EXPECT_TRUE(late->renders[1].virtual_clock);
    demo->prime_first_frames(25.0f);
    EXPECT_EQ(late->renders.size(), 2u) << "a warmed-up scene was primed again";
    // The clock is released: it reads the stream's own position again.
    EXPECT_NEAR(demo->music->seconds(), 0.0, 1e-6);
}

}  // namespace

namespace {

// A real-time run plans its warm-up and start draws it between the frames of
// the loading screen's fade-out, which still lasts its half second: the
// scenes' starts and changes as above, and for a run from inside a scene
// the frame at that beat too (what it shows first may not be on at the
// scene's start).
TEST(WarmUp, StartDrawsThePlanDuringTheFadeWithTheRunsFirstBeat) {
    ProbeScene* early = new ProbeScene(0.0);
    ProbeScene* late = new ProbeScene(0.0);
    std::unique_ptr<Demo> demo = make_test_demo(320, 180, {{early, 0.0f, 20.0f}, {late, 20.0f, 29.0f}});
    ASSERT_NE(demo, nullptr);
    const float from = 25.0f;
    demo->plan_warm_up(from);
    EXPECT_TRUE(early->renders.empty()) << "planning draws nothing";
    const double began = platform_ticks_seconds();
    demo->start(from);
    const double ended = platform_ticks_seconds();

    ASSERT_EQ(early->renders.size(), 2u);
    ASSERT_EQ(late->renders.size(), 3u);
    EXPECT_EQ(late->renders[0].beat, 20.0f);
    EXPECT_EQ(late->renders[2].beat, from);
    EXPECT_TRUE(late->renders[2].virtual_clock);
    // The steps began within the fade (the first one after the fade's first
    // frame), not after its half second.
    EXPECT_LT(early->renders[0].wall_seconds, began + 0.45) << "the warm-up waited for the fade";
    // (the fade counts whole milliseconds)
    EXPECT_GE(ended - began, 0.498) << "the fade was cut short";
    // Nothing is left to draw, and the scenes need no priming.
    EXPECT_FALSE(demo->warm_up_step());
    demo->prime_first_frames(from);
    EXPECT_EQ(late->renders.size(), 3u);
}

}  // namespace
