// The whole production as a viewer gets it from the packed data file: one
// run takes shots in the middle of every scene, at the greetings' fade and
// after the last scene, in a 640 x 480 window with a 16:9 picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "production_shots.h"

namespace {

// Standard deviation of the pixels' brightness over the picture: 0 for a
// flat colour, large where a scene draws shapes against its background.
double brightness_spread(const Shot& shot) {
    double sum = 0, sum_sq = 0;
    long n = 0;
    for (int y = SHOT_PICTURE_TOP; y < SHOT_PICTURE_BOTTOM; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            const double v = (p[0] + p[1] + p[2]) / 3.0;
            sum += v;
            sum_sq += v * v;
            ++n;
        }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sum_sq / n - mean * mean));
}

// The largest colour channel value anywhere in the window.
int window_maximum(const Shot& shot) {
    int most = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            most = std::max({most, int(p[0]), int(p[1]), int(p[2])});
        }
    return most;
}

struct ProductionPicturesRun {
    static const char* name() { return "production"; }
    static std::vector<std::string> beats() {
        return {"10", "40", "90", "120", "148.5", "150", "170", "230", "265", "288", "290"};
    }
};
using ProductionPictures = SharedShots<ProductionPicturesRun>;

}  // namespace

TEST_F(ProductionPictures, TheMiddleOfEverySceneShowsItsContentBetweenBlackBars) {
    // Intro, city, presentation, city's second flight, greetings, brain
    // waves, credits.
    for (const char* beat : {"10", "40", "90", "120", "170", "230", "265"}) {
        const Shot& s = shot(beat);
        ASSERT_FALSE(s.empty()) << beat << log;
        EXPECT_EQ(bar_maximum(s), 0) << beat;
        EXPECT_GT(brightness_spread(s), 8.0) << beat;
        EXPECT_GT(covered_fraction(s), 0.1) << beat;
    }
}

TEST_F(ProductionPictures, TheScenesDifferFromEachOther) {
    const std::vector<std::string> beats = {"10", "40", "90", "120", "170", "230", "265"};
    for (size_t i = 0; i + 1 < beats.size(); ++i) {
        ASSERT_FALSE(shot(beats[i]).empty()) << beats[i] << log;
        ASSERT_FALSE(shot(beats[i + 1]).empty()) << beats[i + 1] << log;
        EXPECT_GT(picture_difference(shot(beats[i]), shot(beats[i + 1])), 5.0)
            << beats[i] << " and " << beats[i + 1];
    }
}

TEST_F(ProductionPictures, TheGreetingsFadeInIsHalfwayAtBeat148AndAHalf) {
    ASSERT_FALSE(shot("148.5").empty()) << log;
    ASSERT_FALSE(shot("150").empty()) << log;
    const double ratio = picture_brightness(shot("148.5")) / picture_brightness(shot("150"));
    EXPECT_NEAR(ratio, 0.5, 0.1);
}

TEST_F(ProductionPictures, EveryFrameFromBeat288OnIsBlack) {
    for (const char* beat : {"288", "290"}) {
        ASSERT_FALSE(shot(beat).empty()) << beat << log;
        EXPECT_EQ(window_maximum(shot(beat)), 0) << beat;
    }
}
