// The demo program's command line, seen from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

// Runs the built program as a child process and checks its exit status together with a piece of
// what it printed. Usage errors are expected to give status 2 and a message on standard error,
// help to give status 0 and text on standard output, and a times file that cannot be opened to
// give status 1. Bad options are listed in tables: expect_usage_errors takes those that all end
// with 2, while one test keeps a table whose rows carry their own status.
TEST(DemoCommandLine, UnknownOptionPrintsUsageAndExitsTwo) {
    ProcessResult r = process_run({PLUVOS_BINARY, "--bogus"}, PLUVOS_DEMO_DIR, 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option '--bogus'"), std::string::npos);
    EXPECT_NE(r.err.find("usage: pluvos [options]"), std::string::npos);
}

TEST(DemoCommandLine, HelpListsEveryOption) {
    ProcessResult r = process_run({PLUVOS_BINARY, "--help"}, PLUVOS_DEMO_DIR, 30);
    EXPECT_EQ(r.status, 0);
    // Each entry is looked up as plain text, value placeholder included, so rewording the help
    // means changing it here too. "--pack " ends in a space so that "--pack-only" cannot satisfy
    // it.
    for (const char* option :
         {"--resolution WxH", "--aa none|2x|4x|8x|16x", "--aspect 4:3|16:9|16:10", "--fullscreen",
          "--windowed", "--vsync", "--no-vsync", "--batch", "--loose", "--pack ", "--pack-only",
          "--shot BEAT=FILE.png", "--capture FILE", "--fps N", "--from BEAT", "--to BEAT",
          "--audio-offset MS", "--loop A:B", "--frame-times FILE", "--startup-times FILE",
          "--supersample N", "--probe N", "--frame-costs FILE", "--help",
          "--audio-offset MS", "--loop A:B", "--frame-times FILE", "--clock-times FILE", "--supersample N",
          "--probe N", "--frame-costs FILE", "--help",
          "--version"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

TEST(DemoCommandLine, HelpListsTheKeysOfARealTimeRun) {
    ProcessResult r = process_run({PLUVOS_BINARY, "--help"}, PLUVOS_DEMO_DIR, 30);
    EXPECT_EQ(r.status, 0);
    // Paired keys are one entry, so the help has to print them side by side with the same comma.
    for (const char* key : {"Esc", "Space", "Left, Right", "Page Up, Page Down", "Home", "F1", "F5"}) {
        EXPECT_NE(r.out.find(key), std::string::npos) << key;
    }
}

namespace {

struct UsageCase {
    std::vector<std::string> args;
    // Matched anywhere in standard error, so a part of the full message is enough.
    const char* message;
};

// Each case's options end the program with status 2 and the case's message.
void expect_usage_errors(const std::vector<UsageCase>& cases) {
    for (const UsageCase& c : cases) {
        std::vector<std::string> argv = {PLUVOS_BINARY};
        // The program comes first and the case's options follow in order: {"--loop", "20"} runs as
        // the binary, --loop, 20.
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult r = process_run(argv, PLUVOS_DEMO_DIR, 30);
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the message
        // printed here tells which case failed.
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace

// The range 20:28 in the last row is well formed, so that error comes from combining it with
// --shot. The rows before it fail on the value itself: a reversed range, no colon, a negative
// start, a non-number, or nothing at all.
TEST(DemoCommandLine, MalformedOrMisplacedLoopPrintsUsageAndExitsTwo) {
    expect_usage_errors({
        {{"--loop", "28:20"}, "malformed loop '28:20'"},
        {{"--loop", "20"}, "malformed loop '20'"},
        {{"--loop", "-4:8"}, "malformed loop '-4:8'"},
        {{"--loop", "20:x"}, "malformed loop '20:x'"},
        {{"--loop"}, "missing value for --loop"},
        {{"--loop", "20:28", "--shot", "24=/tmp/never.png"}, "--loop only applies to a real-time run"},
    });
}

TEST(DemoCommandLine, FrameTimesNeedARealTimeRunAndTimesFilesMustBeWritable) {
    // The status is part of each row because the table mixes two kinds of failure: 2 for options
    // that are wrong in themselves or together, 1 for a well-formed command whose file cannot be
    // opened. Opening for writing creates a file but not its folder, so a path in a missing folder
    // fails. For --startup-times the expected text stops before the system's reason, which
    // startup_times_open appends.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--frame-times"}, 2, "missing value for --frame-times"},
        {{"--frame-times", ""}, 2, "empty frame-times file name"},
        {{"--startup-times", ""}, 2, "empty start-up times file name"},
        {{"--frame-times", "/tmp/never.txt", "--capture", "/tmp/never.mp4"}, 2,
         "--frame-times and --clock-times only apply to a real-time run"},
        {{"--frame-times", "/tmp/never.txt", "--shot", "24=/tmp/never.png"}, 2,
         "--frame-times and --clock-times only apply to a real-time run"},
        {{"--clock-times"}, 2, "missing value for --clock-times"},
        {{"--clock-times", ""}, 2, "empty clock-times file name"},
        {{"--clock-times", "/tmp/never.txt", "--capture", "/tmp/never.mp4"}, 2,
         "--frame-times and --clock-times only apply to a real-time run"},
        // Checked before the window opens: no display is needed to see it.
        {{"--windowed", "--frame-times", "/nonexistent-folder/times.txt"}, 1,
         "Failed to open the frame-times file /nonexistent-folder/times.txt for writing"},
        {{"--windowed", "--startup-times", "/nonexistent-folder/times.txt"}, 1,
         "Failed to open the start-up times file /nonexistent-folder/times.txt for writing"},
        {{"--windowed", "--clock-times", "/nonexistent-folder/clock.txt"}, 1,
         "Failed to open the clock-times file /nonexistent-folder/clock.txt for writing"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {PLUVOS_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult r = process_run(argv, PLUVOS_DEMO_DIR, 30);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A count of 4 is accepted as a number, so those rows test the combination with other options.
// With --sound-only a capture is present but has no video, and --frame-costs is still refused.
TEST(DemoCommandLine, CostProbeAndFrameCostsAreCheckedBeforeAnyWindow) {
    expect_usage_errors({
        {{"--probe", "0"}, "malformed probe frame count '0'"},
        {{"--probe", "x"}, "malformed probe frame count 'x'"},
        {{"--probe", "4", "--capture", "/tmp/never.mp4"}, "--probe cannot be combined with --capture"},
        {{"--probe", "4", "--print-frames"}, "--probe cannot be combined with --capture or --print-frames"},
        {{"--frame-costs", ""}, "empty frame-costs file name"},
        {{"--frame-costs", "/tmp/never.txt"}, "--frame-costs only applies to a --capture with video"},
        {{"--frame-costs", "/tmp/never.txt", "--sound-only", "--capture", "/tmp/never.wav"},
         "--frame-costs only applies to a --capture with video"},
    });
}
