// Finding, driving and photographing the demo's windows on the test display
// with xdotool and ImageMagick's import.
#pragma once

#include <string>
#include <vector>

// The id of the first visible window whose name is exactly `name`, waiting up
// to `timeout_s`; "" if none appeared.
std::string wait_for_window(const std::string& name, double timeout_s);

// "WxH" of the test display's screen, "" if it cannot be read.
std::string display_geometry();

// "WxH" of the window, "" if it cannot be read.
std::string window_geometry(const std::string& id);

// A real key press (XTEST) into the window, after giving it the focus (the
// test display has no window manager to do that).
void press(const std::string& id, const std::string& key);

// The brightest channel value (0..1) of the window's picture, -1 if unreadable.
double window_maximum(const std::string& id);

// Writes the window's picture to `png_path`; false if it could not be taken.
bool window_screenshot(const std::string& id, const std::string& png_path);

// Waits until the loading screen has been seen and has faded out: the demo
// is then running its timeline, where Esc ends it with status 0. Assumes
// the picture's aspect is 16:9 (the initial selection).
bool wait_until_loaded(const std::string& id, double timeout_s);

// Starts the demo in a 640x480 window without multisampling and waits for
// the window; its id, or "" with the demo's status and output in `failure`.
struct Process;
std::string start_windowed_demo(Process* demo, std::string* failure);

// Starts the demo with `args` in the working folder `workdir` and waits for
// its window; its id, or "" with the demo's status and output in `failure`.
std::string start_demo_in(Process* demo, const std::string& workdir, const std::vector<std::string>& args,
                          std::string* failure);

// Starts the demo without options and waits for its setup dialog; the
// dialog's id, or "" with the demo's status and output in `failure`.
std::string start_demo_with_dialog(Process* demo, std::string* failure);

// A PNG file's pixels as 8-bit RGBA, top row first; empty when unreadable.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};
RgbaImage read_png(const std::string& path);

// A whole text file ("" when unreadable).
std::string read_text(const std::string& path);

// Waits until the demo's standard output holds `line`.
bool wait_for_output(const Process& demo, const std::string& line, double timeout_s);

// Mean absolute difference per channel (0..255) over the region [x0, x1) x
// [y0, y1) of two pictures of one size, and the share of its pixels where
// some channel differs by more than 40.
struct Difference {
    double mean = 0.0;
    double changed = 0.0;
};
Difference compare(const RgbaImage& a, const RgbaImage& b, int x0, int y0, int x1, int y1);

// The environment every demo run in these tests gets.
extern const std::vector<std::string> audio_env;
