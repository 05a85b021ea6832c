// The demo's window and setup dialog under the test display, driven by real
// key presses through xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/process.h"

namespace {

// The id of the first visible window whose name is exactly `name`, waiting up
// to `timeout_s`; "" if none appeared.
std::string wait_for_window(const std::string& name, double timeout_s) {
    auto end = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    while (std::chrono::steady_clock::now() < end) {
        ProcessResult r = process_run(
            {"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, "", 10);
        if (r.status == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return "";
}

std::string window_geometry(const std::string& id) {
    ProcessResult r = process_run({"xdotool", "getwindowgeometry", id}, "", 10);
    size_t at = r.out.find("Geometry: ");
    if (at == std::string::npos) return "";
    return r.out.substr(at + 10, r.out.find('\n', at) - at - 10);
}

void press(const std::string& id, const std::string& key) {
    process_run({"xdotool", "windowactivate", "--sync", id}, "", 10);
    process_run({"xdotool", "key", "--window", id, "--clearmodifiers", key}, "", 10);
}

const std::vector<std::string> audio_env = {"SDL_AUDIODRIVER=dummy"};

}  // namespace

TEST(DemoWindow, WindowedRunOpensCaptionedWindowAndEscEndsIt) {
    Process demo = process_start(
        {PLUVOS_BINARY, "--windowed", "--resolution", "640x480", "--aa", "none"}, PLUVOS_DEMO_DIR,
        audio_env);
    std::string id = wait_for_window("Pluvos", 120);
    ASSERT_FALSE(id.empty()) << "no window captioned Pluvos";
    EXPECT_EQ(window_geometry(id), "640x480");
    // Let loading finish, then press Esc in the running demo.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    press(id, "Escape");
    ProcessResult r = process_wait(&demo, 120);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(DemoWindow, DialogEscapeDeclinesWithoutWindow) {
    Process demo = process_start({PLUVOS_BINARY}, PLUVOS_DEMO_DIR, audio_env);
    std::string id = wait_for_window("Pluvos", 60);
    ASSERT_FALSE(id.empty()) << "no setup dialog";
    press(id, "Escape");
    ProcessResult r = process_wait(&demo, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(wait_for_window("Pluvos", 1).empty());
}

TEST(DemoWindow, DialogReturnOpensTheSelectedMode) {
    Process demo = process_start({PLUVOS_BINARY}, PLUVOS_DEMO_DIR, audio_env);
    std::string dialog = wait_for_window("Pluvos", 60);
    ASSERT_FALSE(dialog.empty()) << "no setup dialog";
    // Untick "Fullscreen" with its mnemonic, so the window can be measured,
    // then accept the other initial selections with Return.
    press(dialog, "alt+f");
    press(dialog, "Return");
    std::string window;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        window = wait_for_window("Pluvos", 5);
        if (!window.empty() && window != dialog) break;
    }
    ASSERT_FALSE(window.empty());
    ASSERT_NE(window, dialog);
    // The largest mode of the test display (1280x1024).
    EXPECT_EQ(window_geometry(window), "1280x1024");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    press(window, "Escape");
    ProcessResult r = process_wait(&demo, 120);
    EXPECT_EQ(r.status, 0) << r.err;
}
