// Pictures of the production for the scene tests: one run of the built demo
// takes shots at several beats (a 640 x 480 window with a 16:9 picture, so
// the letterbox bars are rows 0..59 and 420..479), and a few measures of
// what a shot shows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// A shot's pixels as 8-bit RGBA, top row first.
struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    bool empty() const { return rgba.empty(); }
};

// The picture's rows inside the bars.
enum { SHOT_WIDTH = 640, SHOT_HEIGHT = 480, SHOT_PICTURE_TOP = 60, SHOT_PICTURE_BOTTOM = 420 };

// Runs the demo once with a shot at each beat (written as given, e.g.
// "228.5") into a fresh folder named after `name`; the shots by beat text,
// empty ones for shots that were not written. `log` receives the demo's
// standard error when the run fails.
std::map<std::string, Shot> take_shots(const std::string& name, const std::vector<std::string>& beats,
                                       std::string* log);

// The largest channel value in the letterbox bars.
int bar_maximum(const Shot& shot);
// Mean of r, g, b over the picture, 0..255.
double picture_brightness(const Shot& shot);
// The same over a part of the picture given in fractions of its width and
// height from its top left corner (0, 0, 1, 1 is the whole picture).
double region_brightness(const Shot& shot, double left, double top, double right, double bottom);
// Fraction of the picture's pixels whose largest channel differs from the
// scenes' clear grey (0.05) by more than 10 levels: what the drawing covers.
double covered_fraction(const Shot& shot);
// Number of picture pixels whose colour passes `test` (r, g, b, 0..255).
int count_pixels(const Shot& shot, bool (*test)(int r, int g, int b));
// Mean absolute difference of the channels of two shots' pictures, 0..255.
double picture_difference(const Shot& a, const Shot& b);

// A test suite whose tests share the shots of one demo run. `Run` names the
// run and its beats: a struct with `static const char* name()` and
// `static std::vector<std::string> beats()`.
template <class Run>
class SharedShots : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shots = take_shots(Run::name(), Run::beats(), &log); }
    static void TearDownTestSuite() { shots.clear(); }
    static const Shot& shot(const std::string& beat) { return shots[beat]; }
    static std::map<std::string, Shot> shots;
    static std::string log;  // the demo's standard error when the run failed
};
template <class Run>
std::map<std::string, Shot> SharedShots<Run>::shots;
template <class Run>
std::string SharedShots<Run>::log;
