// The rising city: its schedule (buildings, signs, pause, flights, glow) as
// tables, then pictures of the production shot at beats of the scene.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scenes/city_rise/city_rise_motion.h"
#include "production_shots.h"

namespace {
// The production starts the city at beat 20; its first frame is primed there.
const float CITY_START = 20.0f;
}  // namespace

TEST(CityRiseMotion, BuildingsRiseOneBeatEachFromTheFirstFrame) {
    struct Case {
        int building;
        float beat;
        bool clipped;
        float clip_from_top;
    } cases[] = {
        {0, 20.0f, true, 1.0f},    // the first beat: building 0 still in the ground
        {0, 20.5f, true, 0.5f},    // half grown
        {0, 21.0f, true, 0.0f},    // complete, still clipped for this instant
        {0, 21.01f, false, 0.0f},  // standing whole
        {1, 20.5f, true, 1.0f},    // the next one waits its beat
        {1, 21.25f, true, 0.75f},
        {28, 47.9f, true, 1.0f},
        {28, 48.0f, true, 1.0f},
        {28, 48.5f, true, 0.5f},
        {28, 49.0f, true, 0.0f},
        {28, 49.5f, false, 0.0f},
    };
    for (const Case& c : cases) {
        const BuildingClip clip = city_building_clip(city_rise_beat(c.building), c.beat - CITY_START);
        EXPECT_EQ(clip.clipped, c.clipped) << "building " << c.building << " at " << c.beat;
        EXPECT_NEAR(clip.clip_from_top, c.clip_from_top, 1e-4) << "building " << c.building << " at " << c.beat;
    }
    EXPECT_EQ(city_rise_beat(0), 1.0f);
    EXPECT_EQ(city_rise_beat(28), 29.0f);
}

TEST(CityRiseMotion, SignsLightAtFiftyOneAndAHalf) {
    EXPECT_FLOAT_EQ(city_signs_beat(), 31.5f);
    struct Case {
        float beat;
        bool lit;
    } cases[] = {{49.0f, false}, {51.49f, false}, {51.5f, true}, {60.0f, true}, {140.0f, true}};
    for (const Case& c : cases) EXPECT_EQ(city_signs_lit(c.beat - CITY_START), c.lit) << c.beat;
}

TEST(CityRiseMotion, PausesStrictlyInsideThePresentation) {
    struct Case {
        float beat;
        bool draws;
        unsigned camera;
        bool opening_fades;
    } cases[] = {
        {20.0f, true, 0, true},   {67.9f, true, 0, true},    {68.0f, true, 0, true},
        {68.5f, false, 0, true},  {100.0f, false, 0, false}, {107.99f, false, 0, false},
        {108.0f, true, 1, false}, {147.9f, true, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(city_draws(c.beat), c.draws) << c.beat;
        EXPECT_EQ(city_camera_index(c.beat), c.camera) << c.beat;
        EXPECT_EQ(city_uses_opening_fades(c.beat), c.opening_fades) << c.beat;
    }
}

TEST(CityRiseMotion, FlightsRunAtHalfATimeUnitPerBeat) {
    // The first flight counts from the scene's first frame, the second from
    // beat 108 whenever the run began.
    EXPECT_FLOAT_EQ(city_flight1_time(20.0f - CITY_START), 0.0f);
    EXPECT_FLOAT_EQ(city_flight1_time(68.0f - CITY_START), 24.0f);
    EXPECT_FLOAT_EQ(city_flight2_time(108.0f), 0.0f);
    EXPECT_FLOAT_EQ(city_flight2_time(128.0f), 10.0f);
    EXPECT_FLOAT_EQ(city_flight2_time(148.0f), 20.0f);
}

TEST(CityRiseMotion, LogoGlowsFromBeat128) {
    struct Case {
        float beat;
        Vector4 emission;
    } cases[] = {
        {100.0f, {0, 0, 0, 0}},
        {127.99f, {0, 0, 0, 0}},
        {128.0f, {0, 0, 0, 1}},
        {136.0f, {0.02f, 0.1f, 0.2f, 1}},
        {144.0f, {0.04f, 0.2f, 0.4f, 1}},
    };
    for (const Case& c : cases) {
        const Vector4 e = city_logo_emission(c.beat);
        EXPECT_NEAR(e.x, c.emission.x, 1e-5) << c.beat;
        EXPECT_NEAR(e.y, c.emission.y, 1e-5) << c.beat;
        EXPECT_NEAR(e.z, c.emission.z, 1e-5) << c.beat;
        EXPECT_NEAR(e.w, c.emission.w, 1e-5) << c.beat;
    }
}

TEST(CityRiseMotion, GlowBlurRisesOverSixteenBeatsAndFallsOverFour) {
    struct Case {
        float beat;
        bool active;
        float alpha, factor;
    } cases[] = {
        {128.0f, true, 0.0f, 0.5f},  {136.0f, true, 0.5f, 0.75f}, {144.0f, true, 1.0f, 1.0f},
        {146.0f, true, 0.5f, 0.75f}, {148.0f, true, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(city_glow_active(c.beat), c.active) << c.beat;
        EXPECT_NEAR(city_glow_alpha(c.beat), c.alpha, 1e-5) << c.beat;
        EXPECT_NEAR(city_glow_factor(city_glow_alpha(c.beat)), c.factor, 1e-5) << c.beat;
    }
    EXPECT_FALSE(city_glow_active(127.99f));
    EXPECT_FALSE(city_glow_active(148.01f));
}

namespace {

// Pink neon of the signs' first board: no facade, street or park is that
// colour.
bool sign_pink(int r, int g, int b) { return r > 190 && b > 110 && g < 120; }
// The logo's glow: blue clearly above red.
bool glow_blue(int r, int /*g*/, int b) { return b > 120 && b > r + 60; }

struct CityRisePicturesRun {
    static const char* name() { return "city"; }
    static std::vector<std::string> beats() { return {"21", "40", "50", "52", "120", "140"}; }
};
using CityRisePictures = SharedShots<CityRisePicturesRun>;

}  // namespace

TEST_F(CityRisePictures, CityFillsThePictureBetweenBlackBars) {
    for (const char* beat : {"40", "120"}) {
        const Shot& s = shot(beat);
        ASSERT_FALSE(s.empty()) << beat << log;
        EXPECT_EQ(bar_maximum(s), 0) << beat;
        EXPECT_GT(covered_fraction(s), 0.3) << beat;
        EXPECT_GT(picture_brightness(s), 25.0) << beat;
    }
}

TEST_F(CityRisePictures, MoreOfThePictureIsCityOnceTheBuildingsStand) {
    const Shot& early = shot("21");
    const Shot& risen = shot("50");
    ASSERT_FALSE(early.empty()) << log;
    ASSERT_FALSE(risen.empty()) << log;
    EXPECT_GT(covered_fraction(early), 0.1);  // the ground is there from the start
    EXPECT_GT(covered_fraction(risen), covered_fraction(early) + 0.15);
}

TEST_F(CityRisePictures, SignsLightUpAfterTheLastBuilding) {
    ASSERT_FALSE(shot("50").empty()) << log;
    ASSERT_FALSE(shot("52").empty()) << log;
    EXPECT_LT(count_pixels(shot("50"), sign_pink), 5);
    EXPECT_GT(count_pixels(shot("52"), sign_pink), 30);
}

TEST_F(CityRisePictures, LogoGlowsAtTheEnd) {
    ASSERT_FALSE(shot("120").empty()) << log;
    ASSERT_FALSE(shot("140").empty()) << log;
    // The second flight keeps the logo in the middle of the picture.
    const double before = region_brightness(shot("120"), 0.25, 0.1, 0.75, 0.5);
    const double glowing = region_brightness(shot("140"), 0.25, 0.1, 0.75, 0.5);
    EXPECT_GT(glowing, before + 4.0);
    EXPECT_GT(count_pixels(shot("140"), glow_blue), count_pixels(shot("120"), glow_blue) + 500);
}

// A shot at beat 120 alone starts the city late: its first frame is primed at
// beat 20. A run whose first shot is at beat 20 draws that first frame itself.
TEST(CityRiseFirstFrame, ALateStartSeesTheSamePictureAsARunFromTheStart) {
    std::string log;
    std::map<std::string, Shot> alone = take_shots("city_alone", {"120"}, &log);
    std::map<std::string, Shot> after = take_shots("city_after", {"20", "120"}, &log);
    ASSERT_FALSE(alone["120"].empty()) << log;
    ASSERT_FALSE(after["120"].empty()) << log;
    EXPECT_LT(picture_difference(alone["120"], after["120"]), 1.0);
}
