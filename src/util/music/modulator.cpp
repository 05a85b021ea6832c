// The modulators' construction and evaluation.
#include "util/music/modulator.h"

#include <cmath>
#include <cstdio>

#include "util/util/fatal.h"

float modulator_period(int numerator, int denominator, bool triplet) {
    if (denominator == 0) return 0.0f;
    float period = static_cast<float>(numerator) * 4.0f / static_cast<float>(denominator);
    return triplet ? period * 0.6666667f : period;
}

void Modulator::add_range(uint8_t min, uint8_t max, float range) {
    range_min.push_back(min);
    range_max.push_back(max);
    range_period.push_back(range);
}

LFO::LFO(int wave_type, int controller_number, int numerator, int denominator, bool triplet)
    : wave(wave_type) {
    controller = controller_number;
    kind = MODULATOR_LFO;
    period = modulator_period(numerator, denominator, triplet);
}

float LFO::evaluate(float now, float last_off, float last_on) {
    if (!(last_on > last_off)) return 0.0f;
    float t = now - last_on;
    switch (wave) {
        case LFO_SINE:
            return (std::sin(2.0f * static_cast<float>(M_PI) * t / period -
                             static_cast<float>(M_PI) / 2.0f) +
                    1.0f) /
                   2.0f;
        case LFO_SAW:
            return std::fmod(t, period);
        default:
            FATAL("Unsupported wave type: %i", wave);
    }
}

ADSR::ADSR(float attack_beats, int attack_curve, float decay_beats, int decay_curve,
           float sustain_level, float release_beats, int release_curve)
    : attack(attack_beats),
      attack_slope(attack_curve),
      decay(decay_beats),
      decay_slope(decay_curve),
      sustain(sustain_level),
      release(release_beats),
      release_slope(release_curve) {
    kind = MODULATOR_ENVELOPE;
}

float ADSR::curve(float x) { return (std::pow(curve_base, x) - 1.0f) / (curve_base - 1.0f); }

namespace {

[[noreturn]] void bad_slope(int slope) {
    char text[16];
    snprintf(text, sizeof(text), "%i", slope);
    FATAL("Unrecognized slope type %s!", text);
}

}  // namespace

// L(t): the level t beats after the note-on while the note is held. A time
// before the note-on counts as the note-on itself (the curves are not
// defined there and can run to infinity); an attack of 0 is instant, the
// level is at its peak from the note-on.
float ADSR::level_after_on(float t) {
    if (t < 0.0f) t = 0.0f;
    if (t <= attack) {
        float u = attack > 0.0f ? t / attack : 1.0f;
        switch (attack_slope) {
            case SLOPE_LINEAR: return u;
            case SLOPE_EXP: return curve(u);
            case SLOPE_EXP_INV: return 1.0f - curve(1.0f - u);
            default: bad_slope(attack_slope);
        }
    }
    if (t <= attack + decay) {
        float u = (t - attack) / decay;
        switch (decay_slope) {
            case SLOPE_LINEAR: return sustain + (1.0f - sustain) * (1.0f - u);
            case SLOPE_EXP: return sustain + (1.0f - sustain) * curve(1.0f - u);
            case SLOPE_EXP_INV: return sustain + (1.0f - sustain) * (1.0f - curve(u));
            default: bad_slope(decay_slope);
        }
    }
    return sustain;
}

float ADSR::evaluate(float now, float last_off, float last_on) {
    if (last_on > last_off) return level_after_on(now - last_on);
    float reached = level_after_on(last_off - last_on);
    // As in the attack: no time before the note-off, and a release of 0 is
    // instant (the level is 0 from the note-off on).
    float e = now > last_off ? now - last_off : 0.0f;
    if (e > release) return 0.0f;
    float v = release > 0.0f ? e / release : 1.0f;
    switch (release_slope) {
        case SLOPE_LINEAR: return reached * (1.0f - v);
        case SLOPE_EXP: return reached * curve(1.0f - v);
        case SLOPE_EXP_INV: return reached * (1.0f - curve(v));
        default: bad_slope(release_slope);
    }
}

Arp::Arp(int pattern_type, int octave_range, int numerator, int denominator, bool triplet)
    : pattern(pattern_type), octaves(octave_range) {
    kind = MODULATOR_ARP;
    period = modulator_period(numerator, denominator, triplet);
}

float Arp::evaluate(float, float last_off, float last_on) {
    return last_on > last_off ? 1.0f : 0.0f;
}
