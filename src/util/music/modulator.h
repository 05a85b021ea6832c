// Modulators: control values over time from the note activity of one MIDI
// track. An LFO oscillates while a note is held, an envelope (ADSR) follows
// attack, decay, sustain and release around note-on and note-off, an
// arpeggiator gates while a note is held. All times are in beats.
//
// Ownership: built by the music description reader and appended to the
// `modulators` list of their MidiTrack, which owns and frees them.
#pragma once

#include <cstdint>
#include <vector>

enum ModulatorKind { MODULATOR_ENVELOPE = 0, MODULATOR_LFO = 1, MODULATOR_ARP = 2 };

class Modulator {
public:
    virtual ~Modulator() = default;

    // The value at beat `now` for a note whose latest note-off and note-on
    // are at beats `last_off` and `last_on` (stored times without their
    // sign). The note is held while last_on > last_off.
    virtual float evaluate(float now, float last_off, float last_on) = 0;

    // Appends one controller range: controller values min..max select
    // `period` beats (LFO controller templates).
    void add_range(uint8_t min, uint8_t max, float period);

    int32_t controller = -1;  // MIDI controller number for an LFO, else -1
    int32_t kind = 0;         // ModulatorKind
    float intensity = 1.0f;
    float period = 0.0f;      // LFO and arpeggiator: period in beats
    std::vector<uint8_t> range_min;
    std::vector<uint8_t> range_max;
    std::vector<float> range_period;  // beats
};

// Period in beats of numerator / denominator of a whole note: n * 4 / d,
// times 0.6666667 for a triplet; 0 when the denominator is 0.
float modulator_period(int numerator, int denominator, bool triplet);

enum LfoWave { LFO_SINE = 0, LFO_SAW = 1 };

// Low-frequency oscillator, running from each note-on while the note is held.
class LFO : public Modulator {
public:
    // The period must be above 0 (the configuration reader checks it).
    LFO(int wave, int controller, int numerator, int denominator, bool triplet);
    // sine: (sin(2 pi t / period - pi / 2) + 1) / 2, 0 at the note-on;
    // saw: fmod(t, period), ramping from 0 towards `period`.
    float evaluate(float now, float last_off, float last_on) override;

    int32_t wave;  // LfoWave
};

enum EnvelopeSlope { SLOPE_LINEAR = 0, SLOPE_EXP = 1, SLOPE_EXP_INV = 2 };

// Attack, decay, sustain, release envelope. The curved slopes use
// E(x) = (B^x - 1) / (B - 1) with B = curve_base, 0 at x = 0 and 1 at x = 1.
// Phase lengths are 0 or more; a phase of length 0 is instant.
class ADSR : public Modulator {
public:
    ADSR(float attack, int attack_slope, float decay, int decay_slope, float sustain,
         float release, int release_slope);
    float evaluate(float now, float last_off, float last_on) override;

    float attack;  // beats
    int32_t attack_slope;
    float decay;  // beats
    int32_t decay_slope;
    float sustain;  // level 0..1
    float release;  // beats
    int32_t release_slope;
    float curve_base = 250.0f;

private:
    float level_after_on(float t);
    float curve(float x);
};

enum ArpPattern { ARP_UPDOWN = 0, ARP_UP = 1, ARP_DOWN = 2 };

// Arpeggiator gate: 1 while the note is held, else 0.
class Arp : public Modulator {
public:
    Arp(int pattern, int octaves, int numerator, int denominator, bool triplet);
    float evaluate(float now, float last_off, float last_on) override;

    int32_t pattern;  // ArpPattern
    int32_t octaves;
};
