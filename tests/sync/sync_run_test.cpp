// The picture against what is heard through a real sound server: the demo
// plays the click track in real time into a PulseAudio server of the
// measurement's own (scripts/sync-measure.sh), whose null sink is recorded.
// The bounds are loose (a loaded two-core machine under Xvfb): they catch a
// clock that ignores the server's buffering or loses its place at a seek or
// a pause, not a few milliseconds. The full figures come from
// scripts/sync-bench.sh.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"
#include "sync/sync_report.h"

namespace {

const std::string kScript = std::string(PLUVOS_SOURCE_DIR) + "/scripts/sync-measure.sh";
const double kLooseMs = 50.0;

std::string build_dir() {
    std::string demo = PLUVOS_DEMO_DIR;
    return demo.substr(0, demo.rfind('/'));
}

ProcessResult measure(const std::vector<std::string>& options, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {"bash", kScript, "--build", build_dir()};
    argv.insert(argv.end(), options.begin(), options.end());
    // The script ends everything it started within its own limits; this
    // one only guards against the script itself hanging.
    return process_run(argv, "", 400, env);
}

bool alsa_pulse_plugin_installed() {
    return access("/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so", R_OK) == 0;
}

// A run with the three transport actions: every stretch has clicks matched
// to the first frames showing their beats, and the picture's clock, read
// when each click is heard, is within the loose bound of the heard beat (the
// frames' own drawing time, long and uneven on a loaded machine, is not the
// clock's fault and is left to the benchmark's figures).
void expect_in_step(const std::string& driver) {
    ProcessResult r = measure({"--driver", driver});
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    SyncReport report = parse_sync_report(r.out);
    for (const char* name : {"run", "after right", "after pagedown", "after resume"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(report.segments.count(name)) << r.out;
        EXPECT_GE(report.segments.at(name).clicks, std::string(name) == "run" ? 15 : 2) << r.out;
        const std::string clock = std::string("clock ") + name;
        ASSERT_TRUE(report.segments.count(clock)) << r.out;
        const SyncSegment& s = report.segments.at(clock);
        EXPECT_GE(s.clicks, 1) << r.out;
        EXPECT_LT(std::fabs(s.median_ms), kLooseMs) << r.out;
    }
}

TEST(SyncThroughServer, PulseDriverIsInStep) { expect_in_step("pulse"); }

TEST(SyncThroughServer, AlsaThroughPulsePluginIsInStep) {
    if (!alsa_pulse_plugin_installed()) GTEST_SKIP() << "ALSA's pulse plugin (libasound2-plugins) is not installed";
    expect_in_step("alsa");
}

// The server killed mid-run: the demo neither hangs nor dies; it plays on
// (its clock runs on) and ends on Esc with status 0.
TEST(SyncThroughServer, ServerGoingAwayDoesNotHangTheDemo) {
    ProcessResult r = measure({"--driver", "pulse", "--no-actions", "--kill-server-after", "3"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("the demo goes on"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("the demo ended with status 0"), std::string::npos) << r.out << r.err;
}

// A server that cannot start is reported as such, at once.
TEST(SyncThroughServer, ServerThatCannotStartIsReported) {
    char templ[] = "/tmp/pluvos-sync-path-XXXXXX";
    std::string dir = mkdtemp(templ);
    FILE* f = fopen((dir + "/pulseaudio").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "#!/bin/sh\necho 'E: [pulseaudio] refusing to start' >&2\nexit 1\n");
    fclose(f);
    chmod((dir + "/pulseaudio").c_str(), 0755);
    const char* path = getenv("PATH");
    ProcessResult r = measure({"--driver", "pulse"}, {"PATH=" + dir + ":" + (path ? path : "/usr/bin:/bin")});
    process_run({"rm", "-rf", dir}, "", 30);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the PulseAudio server did not start"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("refusing to start"), std::string::npos) << r.err;
}

// No device SDL can open (the pulse driver with no server to reach): the
// demo ends with the audio layer's fatal report, never waits.
TEST(SyncThroughServer, NoDeviceIsFatal) {
    char templ[] = "/tmp/pluvos-sync-nodev-XXXXXX";
    std::string dir = mkdtemp(templ);
    FILE* f = fopen((dir + "/client.conf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "autospawn = no\n");
    fclose(f);
    ProcessResult r = process_run({PLUVOS_BINARY, "--batch", "--windowed", "--resolution", "320x180", "--aa", "none"},
                                  PLUVOS_DEMO_DIR, 300,
                                  {"SDL_AUDIODRIVER=pulse", "PULSE_SERVER=unix:" + dir + "/no-server",
                                   "PULSE_CLIENTCONFIG=" + dir + "/client.conf"});
    process_run({"rm", "-rf", dir}, "", 30);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Can't initialize device"), std::string::npos) << r.err;
}

}  // namespace
