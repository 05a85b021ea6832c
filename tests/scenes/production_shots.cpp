// Shots of the production and measures of what they show.
#include "production_shots.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/process.h"
#include "util/texture/png_loader.h"

namespace {

// An unopenable or undecodable file gives back a Shot that was never filled in, so a failed shot
// reaches the caller as data and does not stop the run.
Shot read_shot(const std::string& path) {
    Shot out;
    FILE* fp = fopen(path.c_str(), "rb");
    if (fp == nullptr) return out;
    Image image;
    const bool ok = png_read(fp, &image);
    fclose(fp);
    if (!ok) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    const size_t stride = static_cast<size_t>(out.width) * 4;
    out.rgba.resize(stride * out.height);
    // The loader delivers rows bottom first.
    for (int y = 0; y < out.height; ++y)
        memcpy(&out.rgba[stride * y], image.pixels + stride * (out.height - 1 - y), stride);
    image_free(&image);
    return out;
}

}  // namespace

// One run of the demo takes the shots for all beats. The beat's text serves as the --shot
// argument, the file name and the map key, so callers must look a shot up by the same spelling:
// "90" and "90.0" are different keys.
std::map<std::string, Shot> take_shots(const std::string& name, const std::vector<std::string>& beats,
                                       std::string* log) {
    const std::string dir = ::testing::TempDir() + "pluvos_scenes_" + name + "_" + std::to_string(getpid());
    // Process ids get reused, so a leftover folder could hold old PNGs that would pass for this
    // run's shots.
    process_run({"rm", "-rf", dir}, "", 60);
    mkdir(dir.c_str(), 0700);
    // At 16:9 a picture 640 wide is 360 rows high, which leaves 120 of the 480 rows for the two
    // bars.
    std::vector<std::string> argv = {PLUVOS_BINARY, "--windowed", "--resolution", "640x480",
                                     "--aspect",    "16:9",       "--aa",         "none"};
    for (const std::string& beat : beats) {
        argv.push_back("--shot");
        argv.push_back(beat + "=" + dir + "/" + beat + ".png");
    }
    const ProcessResult r = process_run(argv, PLUVOS_DEMO_DIR, 600, {"SDL_AUDIODRIVER=dummy"});
    // A failed run is not fatal here: its error output goes to the log, if the caller gave one,
    // and whatever shots exist are still read.
    if (r.status != 0 && log) *log = r.err;
    std::map<std::string, Shot> shots;
    for (const std::string& beat : beats) shots[beat] = read_shot(dir + "/" + beat + ".png");
    process_run({"rm", "-rf", dir}, "", 60);
    return shots;
}

int bar_maximum(const Shot& shot) {
    int most = 0;
    for (int y = 0; y < shot.height; ++y) {
        if (y >= SHOT_PICTURE_TOP && y < SHOT_PICTURE_BOTTOM) continue;
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            most = std::max({most, int(p[0]), int(p[1]), int(p[2])});
        }
    }
    return most;
}

double picture_brightness(const Shot& shot) { return region_brightness(shot, 0, 0, 1, 1); }

// The edges are fractions of the picture between the bars, not of the window. Right and bottom are
// exclusive, and the rectangle must cover at least one pixel because the sum is divided by its
// area.
double region_brightness(const Shot& shot, double left, double top, double right, double bottom) {
    const int rows = SHOT_PICTURE_BOTTOM - SHOT_PICTURE_TOP;
    const int x0 = int(left * shot.width), x1 = int(right * shot.width);
    const int y0 = SHOT_PICTURE_TOP + int(top * rows), y1 = SHOT_PICTURE_TOP + int(bottom * rows);
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = shot.at(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    return sum / (double(x1 - x0) * (y1 - y0));
}

double covered_fraction(const Shot& shot) {
    const int clear_grey = 13;  // 0.05 of 255
    long covered = 0;
    for (int y = SHOT_PICTURE_TOP; y < SHOT_PICTURE_BOTTOM; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            const int most = std::max({int(p[0]), int(p[1]), int(p[2])});
            // Brightest channels from 3 to 23 count as background. Pure black is 13 away from the
            // clear colour, so it counts as covered, as does 24.
            if (std::abs(most - clear_grey) > 10) ++covered;
        }
    return covered / (double(shot.width) * (SHOT_PICTURE_BOTTOM - SHOT_PICTURE_TOP));
}

int count_pixels(const Shot& shot, bool (*test)(int r, int g, int b)) {
    int n = 0;
    for (int y = SHOT_PICTURE_TOP; y < SHOT_PICTURE_BOTTOM; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            if (test(p[0], p[1], p[2])) ++n;
        }
    return n;
}

// The result is the mean difference per colour channel, 0 to 255, with alpha left out. The loops
// follow a's width, so b must have the same size.
double picture_difference(const Shot& a, const Shot& b) {
    double sum = 0;
    for (int y = SHOT_PICTURE_TOP; y < SHOT_PICTURE_BOTTOM; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned char* p = a.at(x, y);
            const unsigned char* q = b.at(x, y);
            for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c]) - int(q[c]));
        }
    return sum / (3.0 * a.width * (SHOT_PICTURE_BOTTOM - SHOT_PICTURE_TOP));
}
