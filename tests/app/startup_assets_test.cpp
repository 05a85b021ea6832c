// Start-up with a shared asset missing ends with that asset's report, in the
// order the shared resources are made (the font before any shader).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

// A copy of the demo's loose data without `missing`, in a fresh folder.
std::string demo_copy_without(const std::string& name, const std::string& missing) {
    std::string dir = ::testing::TempDir() + "pluvos_startup_" + name;
    process_run({"rm", "-rf", dir}, "", 60);
    mkdir(dir.c_str(), 0700);
    process_run({"cp", "-r", std::string(PLUVOS_DEMO_DIR) + "/data", dir + "/data"}, "", 60);
    process_run({"rm", "-f", dir + "/" + missing}, "", 60);
    return dir;
}

ProcessResult run_loose(const std::string& dir) {
    return process_run({PLUVOS_BINARY, "--windowed", "--resolution", "320x180", "--aa", "none",
                        "--loose"},
                       dir, 180, {"SDL_AUDIODRIVER=dummy"});
}

}  // namespace

TEST(DemoStartup, MissingFontIsFatalBeforeAnyShader) {
    std::string dir = demo_copy_without("font", "data/common/fonts/courier_new.ttf");
    // No shader sources either: had the registry been built first, its own
    // report would have come instead of the font's.
    process_run({"rm", "-rf", dir + "/data/common/shaders"}, "", 60);
    ProcessResult r = run_loose(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tmpbuf is NULL"), std::string::npos) << r.err;
}

TEST(DemoStartup, MissingCharacterChartIsFatal) {
    std::string dir = demo_copy_without("chart", "data/common/images/asciichart.png");
    ProcessResult r = run_loose(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Failed to load texture!"), std::string::npos) << r.err;
}

// A display that cannot be reached is reported as such after the program
// has tried it for a while; SDL must not fall back to a text-mode driver,
// whose missing OpenGL used to end the run with "Video mode set failed:
// OpenGL not available" (what a suite run showed when the test display
// refused a connection for a moment).
TEST(DemoStartup, AnUnreachableDisplayIsReportedAfterRetrying) {
    std::string display = ":9987";
    struct stat st;
    ASSERT_NE(stat("/tmp/.X11-unix/X9987", &st), 0) << "display " << display << " is in use";
    ProcessResult r = process_run({"env", "-u", "SDL_VIDEODRIVER", "DISPLAY=" + display, "SDL_AUDIODRIVER=dummy",
                                   PLUVOS_BINARY, "--windowed", "--resolution", "160x90", "--aa", "none",
                                   "--shot", "0=never.png"},
                                  ::testing::TempDir(), 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Video initialization failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("OpenGL not available"), std::string::npos) << r.err;
}

// A shot's start-up times file names each step it took once, in the order
// taken, on a clock that only moves forward; a shot draws no warm-up.
TEST(DemoStartup, StartUpTimesNameEachStepInOrder) {
    const std::string dir = ::testing::TempDir();
    const std::string times = dir + "pluvos_startup_times.txt";
    ProcessResult r = process_run({PLUVOS_BINARY, "--windowed", "--resolution", "160x90", "--aa", "none",
                                   "--startup-times", times, "--shot", "0=" + dir + "pluvos_startup_shot.png"},
                                  PLUVOS_DEMO_DIR, 180, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(times);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "# step monotonic_seconds");
    std::vector<std::string> steps;
    double previous = 0;
    std::string step;
    double seconds = 0;
    while (in >> step >> seconds) {
        steps.push_back(step);
        EXPECT_GE(seconds, previous) << step;
        previous = seconds;
    }
    const std::vector<std::string> expected = {"main", "window", "data", "programs", "scenes", "music", "first-frame"};
    EXPECT_EQ(steps, expected);
}
