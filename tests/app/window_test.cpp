// The demo's window and setup dialog under the test display, driven by real
// key presses through xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

// A real key press (XTEST) into the window, after giving it the focus (the
// test display has no window manager to do that).
void press(const std::string& id, const std::string& key) {
    process_run({"xdotool", "windowfocus", "--sync", id}, "", 10);
    process_run({"xdotool", "key", key}, "", 10);
}

// The brightest channel value (0..1) of the window's picture, -1 if unreadable.
double window_maximum(const std::string& id) {
    ProcessResult r = process_run(
        {"import", "-silent", "-window", id, "-format", "%[fx:maxima]", "info:"}, "", 20);
    if (r.status != 0 || r.out.empty()) return -1.0;
    return atof(r.out.c_str());
}

// Waits until the loading screen has been seen and has faded to black: the
// demo is then running its timeline, where Esc ends it with status 0.
bool wait_until_loaded(const std::string& id, double timeout_s) {
    auto end = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    bool seen_loading = false;
    while (std::chrono::steady_clock::now() < end) {
        double max = window_maximum(id);
        if (max > 0.1) seen_loading = true;
        if (seen_loading && max == 0.0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

const std::vector<std::string> audio_env = {"SDL_AUDIODRIVER=dummy"};

}  // namespace

TEST(DemoWindow, WindowedRunOpensCaptionedWindowAndEscEndsIt) {
    Process demo = process_start(
        {PLUVOS_BINARY, "--windowed", "--resolution", "640x480", "--aa", "none"}, PLUVOS_DEMO_DIR,
        audio_env);
    std::string id = wait_for_window("Pluvos", 120);
    if (id.empty()) {
        ProcessResult r = process_wait(&demo, 0);
        FAIL() << "no window captioned Pluvos: " << r.status << "\n" << r.out << r.err;
    }
    EXPECT_EQ(window_geometry(id), "640x480");
    // Let loading finish, then press Esc in the running demo.
    ASSERT_TRUE(wait_until_loaded(id, 120));
    press(id, "Escape");
    ProcessResult r = process_wait(&demo, 120);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(DemoWindow, DialogEscapeDeclinesWithoutWindow) {
    Process demo = process_start({PLUVOS_BINARY}, PLUVOS_DEMO_DIR, audio_env);
    std::string id = wait_for_window("Pluvos", 60);
    if (id.empty()) {
        ProcessResult r = process_wait(&demo, 0);
        FAIL() << "no setup dialog: " << r.status << "\n" << r.out << r.err;
    }
    press(id, "Escape");
    ProcessResult r = process_wait(&demo, 60);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(wait_for_window("Pluvos", 1).empty());
}

TEST(DemoWindow, DialogReturnOpensTheSelectedMode) {
    Process demo = process_start({PLUVOS_BINARY}, PLUVOS_DEMO_DIR, audio_env);
    std::string dialog = wait_for_window("Pluvos", 60);
    if (dialog.empty()) {
        ProcessResult r = process_wait(&demo, 0);
        FAIL() << "no setup dialog: " << r.status << "\n" << r.out << r.err;
    }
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
    ASSERT_TRUE(wait_until_loaded(window, 120));
    press(window, "Escape");
    ProcessResult r = process_wait(&demo, 120);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}
