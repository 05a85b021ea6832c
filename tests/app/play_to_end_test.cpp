// A real-time run started late plays the rest of the music, black after the
// timeline's last scene, and ends by itself with status 0.
#include <gtest/gtest.h>

#include <chrono>

#include "support/process.h"
#include "window_support.h"

TEST(PlayToEnd, RunFromBeat280EndsWithTheMusic) {
    const auto started = std::chrono::steady_clock::now();
    ProcessResult r = process_run({PLUVOS_BINARY, "--windowed", "--resolution", "640x360", "--aa",
                                   "none", "--from", "280"},
                                  PLUVOS_DEMO_DIR, 300, audio_env);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(r.timed_out) << "the demo did not end by itself";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The music runs on past beat 288 to about beat 296 (130 beats a
    // minute): from beat 280 that is over 7 s of sound, which the run must
    // have played rather than quit early.
    EXPECT_GT(seconds, 7.0);
}
