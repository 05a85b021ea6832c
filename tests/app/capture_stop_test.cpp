// A viewer's Esc during a long capture: the capture stops, names what it
// wrote, leaves a playable file and ends with status 1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/process.h"
#include "window_support.h"

namespace {

double stream_seconds(const std::string& file, const char* stream) {
    ProcessResult r = process_run({"ffprobe", "-v", "error", "-select_streams", stream,
                                   "-show_entries", "stream=duration", "-of",
                                   "default=nw=1:nk=1", file},
                                  "", 60);
    return r.status == 0 ? atof(r.out.c_str()) : -1.0;
}

}  // namespace

TEST(CaptureStop, EscEndsTheCaptureWithAPlayableFile) {
    const std::string dir = ::testing::TempDir() + "pluvos_capture_stop";
    process_run({"rm", "-rf", dir}, "", 60);
    mkdir(dir.c_str(), 0700);
    const std::string file = dir + "/whole.mp4";
    Process demo = process_start({PLUVOS_BINARY, "--windowed", "--resolution", "320x180", "--aa",
                                  "none", "--fps", "30", "--capture", file},
                                 PLUVOS_DEMO_DIR, audio_env);
    std::string id = wait_for_window("Pluvos", 120);
    ASSERT_FALSE(id.empty());
    // Wait until the capture has written a few progress lines.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < end &&
           read_text(demo.err_path).find("frame ") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_NE(read_text(demo.err_path).find("frame "), std::string::npos);
    press(id, "Escape");
    ProcessResult r = process_wait(&demo, 120);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << r.err;
    const size_t at = r.err.find("Capture stopped at beat ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(file, at), std::string::npos) << r.err;
    // The file plays: both streams are there, as long as each other, and
    // shorter than the whole song (136 s).
    const double video = stream_seconds(file, "v:0");
    const double audio = stream_seconds(file, "a:0");
    EXPECT_GT(video, 0.0);
    EXPECT_LT(video, 120.0);
    EXPECT_NEAR(audio, video, 0.1);
    ProcessResult decode = process_run({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"}, "", 120);
    EXPECT_EQ(decode.status, 0) << decode.err;
    EXPECT_TRUE(decode.err.empty()) << decode.err;
    // The file was written under a temporary name and renamed: only it is left.
    ProcessResult listed = process_run({"ls", "-A", dir}, "", 10);
    EXPECT_EQ(listed.out, "whole.mp4\n");
}
