// Start-up with a shared asset missing ends with that asset's report, in the
// order the shared resources are made (the font before any shader).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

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
