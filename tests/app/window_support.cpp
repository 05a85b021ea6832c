/*
 * Drives a demo process from outside and measures what it shows, by running command-line tools
 * (xdotool for windows and keys, ImageMagick's import for pixels) and parsing their text output. A
 * start function launches the process and yields a window id, which the key, geometry and
 * screenshot helpers then take. Waiting is done by polling against a steady-clock deadline, so a
 * slow machine delays a result rather than breaking it. Failures come back as an empty string,
 * false or -1, so callers have to check before going on.
 */
#include "window_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/process.h"
#include "util/texture/png_loader.h"

std::string wait_for_window(const std::string& name, double timeout_s) {
    auto end = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    while (std::chrono::steady_clock::now() < end) {
        // The name is used as a regular expression; the anchors keep out windows whose title
        // merely contains it.
        ProcessResult r = process_run(
            {"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, "", 10);
        // Several windows may match, one id per line; the first is taken.
        if (r.status == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return "";
}

// Turns the tool's "1920 1080" and line end into "1920x1080", or gives an empty string if the call
// failed or printed no space.
std::string display_geometry() {
    ProcessResult r = process_run({"xdotool", "getdisplaygeometry"}, "", 10);
    size_t space = r.out.find(' ');
    if (r.status != 0 || space == std::string::npos) return "";
    std::string height = r.out.substr(space + 1);
    height.erase(height.find_last_not_of("\r\n ") + 1);
    return r.out.substr(0, space) + "x" + height;
}

std::string window_geometry(const std::string& id) {
    ProcessResult r = process_run({"xdotool", "getwindowgeometry", id}, "", 10);
    size_t at = r.out.find("Geometry: ");
    if (at == std::string::npos) return "";
    // 10 is the length of "Geometry: ", so this cuts out the "640x480" up to the line end.
    return r.out.substr(at + 10, r.out.find('\n', at) - at - 10);
}

void press(const std::string& id, const std::string& key) {
    // The key press below names no window and goes to whichever has the focus, so the focus must
    // have arrived first; --sync waits for that.
    process_run({"xdotool", "windowfocus", "--sync", id}, "", 10);
    process_run({"xdotool", "key", key}, "", 10);
}

double window_maximum(const std::string& id) {
    ProcessResult r = process_run(
        {"import", "-silent", "-window", id, "-format", "%[fx:maxima]", "info:"}, "", 20);
    // -1 cannot be mistaken for a real maximum, which lies between 0 (all black) and 1.
    if (r.status != 0 || r.out.empty()) return -1.0;
    return atof(r.out.c_str());
}

bool window_screenshot(const std::string& id, const std::string& png_path) {
    ProcessResult r =
        process_run({"import", "-silent", "-window", id, "png24:" + png_path}, "", 20);
    return r.status == 0;
}

bool wait_until_loaded(const std::string& id, double timeout_s) {
    // The loading screen's progress bar sits in the picture's 16:9 band: its
    // frame's left side is drawn white until the fade-out dims it. Once it
    // has been seen white and is no longer, the fade-out (500 ms) is under
    // way; after it the timeline runs.
    const std::string size = window_geometry(id);
    const size_t x_at = size.find('x');
    if (x_at == std::string::npos) return false;
    // atoi stops at the first non-digit, so "640x480" gives 640 here and 480 from just past the x.
    const int w = atoi(size.c_str()), h = atoi(size.c_str() + x_at + 1);
    const int band_h = static_cast<int>(w * 0.5625), band_y = (h - band_h) / 2;
    const int x = static_cast<int>(0.0975 * w);
    // The bar is measured up from the bottom row but the probe counts down from the top, hence the
    // flip. For 640x480 the band is 360 high starting at 60, so the probe is at x 62, y 479 - (60
    // + 27) = 392.
    const int y = h - 1 - (band_y + static_cast<int>(0.075 * band_h));
    const std::string probe =
        "%[fx:p{" + std::to_string(x) + "," + std::to_string(y) + "}.r]";
    auto end = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    // Frames before the bar appears are not white either; without this latch they would pass for
    // the end of loading.
    bool seen_bar = false;
    while (std::chrono::steady_clock::now() < end) {
        ProcessResult r =
            process_run({"import", "-silent", "-window", id, "-format", probe, "info:"}, "", 20);
        if (r.status == 0 && !r.out.empty()) {
            const bool white = atof(r.out.c_str()) > 0.99;
            if (white) seen_bar = true;
            if (seen_bar && !white) {
                // Longer than the 500 ms fade-out, so the timeline is running on return.
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

const std::vector<std::string> audio_env = {"SDL_AUDIODRIVER=dummy"};

namespace {

// Starts the demo in `workdir` with `args` and waits for a window captioned
// "Pluvos".
std::string start_demo(Process* demo, const std::string& workdir, const std::vector<std::string>& args,
                       double timeout_s, const std::string& what, std::string* failure) {
    std::vector<std::string> argv = {PLUVOS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    *demo = process_start(argv, workdir, audio_env);
    std::string id = wait_for_window("Pluvos", timeout_s);
    if (id.empty()) {
        // The process's status and output go into the message, so a test can show why no window
        // came.
        ProcessResult r = process_wait(demo, 0);
        *failure = "no " + what + ": " + std::to_string(r.status) + "\n" + r.out + r.err;
    }
    // Still empty after a failure, which tells the caller to read the failure text; on success
    // that text is left untouched.
    return id;
}

}  // namespace

std::string start_windowed_demo(Process* demo, std::string* failure) {
    return start_demo(demo, PLUVOS_DEMO_DIR, {"--windowed", "--resolution", "640x480", "--aa", "none"}, 120,
                      "window captioned Pluvos", failure);
}

std::string start_demo_in(Process* demo, const std::string& workdir, const std::vector<std::string>& args,
                          std::string* failure) {
    return start_demo(demo, workdir, args, 120, "window captioned Pluvos", failure);
}

std::string start_demo_with_dialog(Process* demo, std::string* failure) {
    // Without arguments the demo opens its setup dialog, which is found by the same caption as the
    // demo window.
    return start_demo(demo, PLUVOS_DEMO_DIR, {}, 60, "setup dialog", failure);
}

// Gives the picture as four bytes per pixel with the top row first; if the file cannot be opened
// or decoded the result is a default RgbaImage, so callers check the size.
RgbaImage read_png(const std::string& path) {
    RgbaImage out;
    FILE* fp = fopen(path.c_str(), "rb");
    if (fp == nullptr) return out;
    Image image;
    bool ok = png_read(fp, &image);
    fclose(fp);
    if (!ok) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    const size_t stride = static_cast<size_t>(out.width) * 4;
    out.rgba.resize(stride * out.height);
    // The loader delivers rows bottom first.
    for (int y = 0; y < out.height; ++y)
        memcpy(&out.rgba[stride * y], image.pixels + stride * (out.height - 1 - y), stride);
    // The rows have been copied out by now, so the loader's buffer can go.
    image_free(&image);
    return out;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool wait_for_output(const Process& demo, const std::string& line, double timeout_s) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    while (std::chrono::steady_clock::now() < end) {
        // The whole output is searched afresh on each pass, so text printed before the call also
        // counts, and a part of a line is enough.
        if (read_text(demo.out_path).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Compares the half-open region [x0, x1) by [y0, y1), ignoring alpha. Both pictures must cover it
// and have the same width, since one offset computed from a's width indexes both.
Difference compare(const RgbaImage& a, const RgbaImage& b, int x0, int y0, int x1, int y1) {
    Difference d;
    long sum = 0, changed = 0, pixels = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++pixels) {
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
            int most = 0;
            for (int c = 0; c < 3; ++c) {
                int diff = std::abs(a.rgba[at + c] - b.rgba[at + c]);
                sum += diff;
                most = std::max(most, diff);
            }
            // A pixel counts once, by its worst channel: a difference of 60 in red alone marks it
            // changed, yet adds just 20 to that pixel's share of the mean.
            if (most > 40) ++changed;
        }
    // An empty region counts as no difference instead of dividing by zero.
    d.mean = pixels ? static_cast<double>(sum) / (3.0 * pixels) : 0.0;
    d.changed = pixels ? static_cast<double>(changed) / pixels : 0.0;
    return d;
}
