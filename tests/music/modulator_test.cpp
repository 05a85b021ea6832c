// The modulators' values over time and their periods.
#include <gtest/gtest.h>

#include <cmath>

#include "support/death.h"
#include "util/music/modulator.h"

TEST(Modulator, LinearEnvelope) {
    ADSR env(1.0f, SLOPE_LINEAR, 1.0f, SLOPE_LINEAR, 0.5f, 2.0f, SLOPE_LINEAR);
    EXPECT_EQ(env.kind, MODULATOR_ENVELOPE);
    EXPECT_EQ(env.controller, -1);
    EXPECT_FLOAT_EQ(env.curve_base, 250.0f);
    // Held: note-on at 0, no note-off since.
    struct Case { float now, value; } held[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {1.5f, 0.75f},
                                               {2.0f, 0.5f}, {10.0f, 0.5f}};
    for (const Case& c : held) EXPECT_FLOAT_EQ(env.evaluate(c.now, -1.0f, 0.0f), c.value) << c.now;
    // Released at 3 with release 2.
    EXPECT_FLOAT_EQ(env.evaluate(4.0f, 3.0f, 0.0f), 0.25f);
    EXPECT_FLOAT_EQ(env.evaluate(5.0f, 3.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(env.evaluate(5.5f, 3.0f, 0.0f), 0.0f);
    // Released during the attack: the release starts from the level reached.
    EXPECT_FLOAT_EQ(env.evaluate(1.5f, 0.5f, 0.0f), 0.25f);
}

TEST(Modulator, CurvedSlopes) {
    ADSR env(1.0f, SLOPE_EXP, 1.0f, SLOPE_EXP_INV, 0.5f, 1.0f, SLOPE_EXP);
    const float e_half = (std::sqrt(250.0f) - 1.0f) / 249.0f;
    EXPECT_NEAR(e_half, 0.0595f, 0.0001f);
    EXPECT_FLOAT_EQ(env.evaluate(0.5f, -1.0f, 0.0f), e_half);
    EXPECT_FLOAT_EQ(env.evaluate(1.5f, -1.0f, 0.0f), 0.5f + 0.5f * (1.0f - e_half));
    EXPECT_FLOAT_EQ(env.evaluate(2.5f, 2.0f, 0.0f), 0.5f * e_half);
    ADSR inv(1.0f, SLOPE_EXP_INV, 1.0f, SLOPE_EXP, 0.5f, 1.0f, SLOPE_EXP_INV);
    EXPECT_FLOAT_EQ(inv.evaluate(0.5f, -1.0f, 0.0f), 1.0f - e_half);
    EXPECT_FLOAT_EQ(inv.evaluate(1.5f, -1.0f, 0.0f), 0.5f + 0.5f * e_half);
    EXPECT_FLOAT_EQ(inv.evaluate(2.5f, 2.0f, 0.0f), 0.5f * (1.0f - e_half));
}

TEST(Modulator, LfoWavesAndGates) {
    LFO sine(LFO_SINE, 74, 1, 1, false);  // a whole note: 4 beats
    EXPECT_EQ(sine.kind, MODULATOR_LFO);
    EXPECT_EQ(sine.controller, 74);
    EXPECT_FLOAT_EQ(sine.period, 4.0f);
    EXPECT_NEAR(sine.evaluate(10.0f, 2.0f, 10.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(sine.evaluate(11.0f, 2.0f, 10.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(sine.evaluate(12.0f, 2.0f, 10.0f), 1.0f, 1e-6f);
    LFO saw(LFO_SAW, 1, 1, 4, false);
    EXPECT_FLOAT_EQ(saw.evaluate(10.5f, 0.0f, 10.0f), 0.5f);
    EXPECT_FLOAT_EQ(saw.evaluate(11.25f, 0.0f, 10.0f), 0.25f);
    Arp arp(ARP_UP, 2, 1, 16, false);
    EXPECT_EQ(arp.kind, MODULATOR_ARP);
    EXPECT_FLOAT_EQ(arp.evaluate(3.0f, 1.0f, 2.0f), 1.0f);
    // Equal note-off and note-on times count as released.
    for (Modulator* m : std::initializer_list<Modulator*>{&sine, &saw, &arp}) {
        EXPECT_EQ(m->evaluate(5.0f, 2.0f, 2.0f), 0.0f);
        EXPECT_EQ(m->evaluate(5.0f, 3.0f, 2.0f), 0.0f);
    }
}

TEST(Modulator, PeriodsAndRanges) {
    struct Case { int n, d; bool triplet; float beats; } cases[] = {
        {1, 8, true, 0.3333333f}, {3, 4, false, 3.0f}, {1, 4, false, 1.0f},
        {1, 16, false, 0.25f}, {2, 1, false, 8.0f}, {1, 0, false, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(modulator_period(c.n, c.d, c.triplet), c.beats);
        EXPECT_FLOAT_EQ(Arp(ARP_UPDOWN, 1, c.n, c.d, c.triplet).period, c.beats);
    }
    LFO lfo(LFO_SINE, 1, 1, 4, false);
    lfo.add_range(0, 63, 2.0f);
    lfo.add_range(64, 127, 0.5f);
    EXPECT_EQ(lfo.range_min, (std::vector<uint8_t>{0, 64}));
    EXPECT_EQ(lfo.range_max, (std::vector<uint8_t>{63, 127}));
    EXPECT_EQ(lfo.range_period, (std::vector<float>{2.0f, 0.5f}));
}

TEST(ModulatorDeathTest, UnknownWaveAndSlope) {
    LFO lfo(7, 1, 1, 4, false);
    EXPECT_FATAL(lfo.evaluate(1.0f, 0.0f, 0.5f), "Unsupported wave type: 7");
    ADSR env(1.0f, 9, 1.0f, SLOPE_LINEAR, 0.5f, 1.0f, SLOPE_LINEAR);
    EXPECT_FATAL(env.evaluate(0.5f, -1.0f, 0.0f), "Unrecognized slope type 9!");
}

// A phase of length 0 is instant, for every slope: the attack is at its peak
// from the note-on, the release at 0 from the note-off. Times before the
// note-on or note-off count as the event itself, so no slope runs off to
// infinity there.
TEST(Modulator, InstantPhasesAndTimesBeforeTheNote) {
    for (int slope : {SLOPE_LINEAR, SLOPE_EXP, SLOPE_EXP_INV}) {
        ADSR env(0.0f, slope, 1.0f, SLOPE_LINEAR, 0.5f, 0.0f, slope);
        EXPECT_FLOAT_EQ(env.evaluate(0.0f, -1.0f, 0.0f), 1.0f) << slope;
        EXPECT_FLOAT_EQ(env.evaluate(0.5f, -1.0f, 0.0f), 0.75f) << slope;
        EXPECT_FLOAT_EQ(env.evaluate(3.0f, 3.0f, 0.0f), 0.0f) << slope;
        EXPECT_FLOAT_EQ(env.evaluate(3.5f, 3.0f, 0.0f), 0.0f) << slope;
        // An instant decay goes straight to the sustain level.
        ADSR no_decay(0.0f, slope, 0.0f, slope, 0.25f, 1.0f, slope);
        EXPECT_FLOAT_EQ(no_decay.evaluate(0.0f, -1.0f, 0.0f), 1.0f) << slope;
        EXPECT_FLOAT_EQ(no_decay.evaluate(0.001f, -1.0f, 0.0f), 0.25f) << slope;

        ADSR steep(0.001f, slope, 1.0f, SLOPE_LINEAR, 0.5f, 0.001f, slope);
        EXPECT_FLOAT_EQ(steep.evaluate(-1.0f, -2.0f, 0.0f), steep.evaluate(0.0f, -2.0f, 0.0f))
            << slope;
        EXPECT_FLOAT_EQ(steep.evaluate(2.0f, 3.0f, 0.0f), 0.5f) << slope;
    }
}
