// The demo's window and setup dialog under the test display, driven by real
// key presses through xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/process.h"
#include "window_support.h"

TEST(DemoWindow, WindowedRunOpensCaptionedWindowAndEscEndsIt) {
    Process demo;
    std::string failure;
    std::string id = start_windowed_demo(&demo, &failure);
    ASSERT_FALSE(id.empty()) << failure;
    EXPECT_EQ(window_geometry(id), "640x480");
    // Let loading finish, then press Esc in the running demo.
    ASSERT_TRUE(wait_until_loaded(id, 120));
    press(id, "Escape");
    ProcessResult r = process_wait(&demo, 120);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(DemoWindow, DialogEscapeDeclinesWithoutWindow) {
    Process demo;
    std::string failure;
    std::string id = start_demo_with_dialog(&demo, &failure);
    ASSERT_FALSE(id.empty()) << failure;
    press(id, "Escape");
    ProcessResult r = process_wait(&demo, 60);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(wait_for_window("Pluvos", 1).empty());
}

// A `kill` (or a session ending) while the dialog waits for an answer ends
// the program as "Nah" does, without opening the window.
TEST(DemoWindow, DialogEndsWhenTheProgramIsAskedToEnd) {
    Process demo;
    std::string failure;
    std::string id = start_demo_with_dialog(&demo, &failure);
    ASSERT_FALSE(id.empty()) << failure;
    ASSERT_EQ(kill(demo.pid, SIGTERM), 0);
    ProcessResult r = process_wait(&demo, 30);
    EXPECT_FALSE(r.timed_out) << "the dialog stayed up";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(wait_for_window("Pluvos", 1).empty());
}

TEST(DemoWindow, DialogReturnOpensTheSelectedMode) {
    Process demo;
    std::string failure;
    std::string dialog = start_demo_with_dialog(&demo, &failure);
    ASSERT_FALSE(dialog.empty()) << failure;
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
    // The largest mode is the test display's own size.
    const std::string screen = display_geometry();
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(window_geometry(window), screen);
    ASSERT_TRUE(wait_until_loaded(window, 120));
    press(window, "Escape");
    ProcessResult r = process_wait(&demo, 120);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}
