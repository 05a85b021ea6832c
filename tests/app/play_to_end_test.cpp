// A real-time run started late plays the rest of the music, black after the
// timeline's last scene, and ends by itself with status 0; its frame-times
// file has a line for every frame it showed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "window_support.h"

namespace {

struct FrameLine {
    double beat, frame_ms, wall_seconds;
    std::string scenes;
};

std::vector<FrameLine> read_frame_times(const std::string& path, std::string* header) {
    std::vector<FrameLine> lines;
    std::ifstream in(path);
    std::string text;
    std::getline(in, *header);
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        FrameLine line;
        fields >> line.beat >> line.frame_ms >> line.wall_seconds >> line.scenes;
        EXPECT_FALSE(fields.fail()) << "malformed line: " << text;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(PlayToEnd, RunFromBeat280EndsWithTheMusicAndLogsEveryFrame) {
    char times_path[] = "/tmp/pluvos-frame-times-XXXXXX";
    const int fd = mkstemp(times_path);
    ASSERT_GE(fd, 0);
    close(fd);
    const auto started = std::chrono::steady_clock::now();
    ProcessResult r = process_run({PLUVOS_BINARY, "--windowed", "--resolution", "640x360", "--aa",
                                   "none", "--from", "280", "--frame-times", times_path},
                                  PLUVOS_DEMO_DIR, 300, audio_env);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(r.timed_out) << "the demo did not end by itself";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The music runs on past beat 288 to about beat 296 (130 beats a
    // minute): from beat 280 that is over 7 s of sound, which the run must
    // have played rather than quit early.
    EXPECT_GT(seconds, 7.0);

    std::string header;
    std::vector<FrameLine> frames = read_frame_times(times_path, &header);
    remove(times_path);
    EXPECT_EQ(header, "# beat frame_ms wall_seconds scenes");
    ASSERT_GT(frames.size(), 20u) << "too few frames for over 7 s of music";
    EXPECT_GE(frames.front().beat, 279.9);
    EXPECT_LT(frames.front().beat, 281.0);
    EXPECT_GT(frames.back().beat, 290.0);
    int credits = 0, none = 0;
    double logged_ms = 0.0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameLine& f = frames[i];
        if (i > 0) {
            EXPECT_GE(f.beat, frames[i - 1].beat) << "line " << i;
            EXPECT_GE(f.wall_seconds, frames[i - 1].wall_seconds) << "line " << i;
            logged_ms += f.frame_ms;
        }
        EXPECT_GE(f.frame_ms, 0.0);
        // The credits until beat 288, then no scene.
        EXPECT_EQ(f.scenes, f.beat < 288.0 ? "PluvoCredits" : "-") << "beat " << f.beat;
        (f.scenes == "-" ? none : credits)++;
    }
    EXPECT_GT(credits, 0);
    EXPECT_GT(none, 0);
    // One line per frame: the frame times add up to the time the lines span.
    const double span_ms = (frames.back().wall_seconds - frames.front().wall_seconds) * 1000.0;
    EXPECT_NEAR(logged_ms, span_ms, 0.02 * span_ms + 5.0);
}
