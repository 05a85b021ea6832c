// Signal building blocks of the synthesizer: band-limited oscillators, a
// state-variable filter, a deterministic noise source, delay lines and a
// small reverb. Everything runs at 44100 Hz in single precision.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

const float SAMPLE_RATE = 44100.0f;
const float PI_F = 3.14159265358979f;

inline float midi_to_hz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// Deterministic white noise in -1..1 (xorshift32).
struct Noise {
    uint32_t state = 0x9e3779b9u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) * (2.0f / 4294967296.0f) - 1.0f;
    }
};

// PolyBLEP correction for a discontinuity at phase 0 (t in 0..1, dt the
// phase increment): removes most of the aliasing of naive saw and square.
inline float poly_blep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Oscillator {
    float phase = 0.0f;  // 0..1

    float saw(float hz) {
        float dt = hz / SAMPLE_RATE;
        float v = 2.0f * phase - 1.0f - poly_blep(phase, dt);
        advance(dt);
        return v;
    }
    float square(float hz) {
        float dt = hz / SAMPLE_RATE;
        float v = (phase < 0.5f ? 1.0f : -1.0f) + poly_blep(phase, dt) -
                  poly_blep(std::fmod(phase + 0.5f, 1.0f), dt);
        advance(dt);
        return v;
    }
    float sine(float hz) {
        float v = std::sin(2.0f * PI_F * phase);
        advance(hz / SAMPLE_RATE);
        return v;
    }
    void advance(float dt) {
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
    }
};

// Trapezoidal state-variable filter (stable under fast cutoff changes).
struct Svf {
    float ic1 = 0.0f, ic2 = 0.0f;
    float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    void set(float cutoff_hz, float resonance) {  // resonance 0..~0.95
        if (cutoff_hz > 18000.0f) cutoff_hz = 18000.0f;
        if (cutoff_hz < 20.0f) cutoff_hz = 20.0f;
        g = std::tan(PI_F * cutoff_hz / SAMPLE_RATE);
        k = 2.0f - 2.0f * resonance;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns the low-pass output; `high` and `band` get the others.
    float process(float x, float* band = nullptr, float* high = nullptr) {
        float v3 = x - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        if (band) *band = v1;
        if (high) *high = x - k * v1 - v2;
        return v2;
    }
};

// A stereo feedback delay whose echoes alternate between the sides.
struct PingPongDelay {
    std::vector<float> left, right;
    size_t pos = 0;
    float feedback;

    PingPongDelay(float seconds, float feedback_gain)
        : left(static_cast<size_t>(seconds * SAMPLE_RATE)),
          right(static_cast<size_t>(seconds * SAMPLE_RATE)),
          feedback(feedback_gain) {}

    void process(float in_l, float in_r, float* out_l, float* out_r) {
        float dl = left[pos], dr = right[pos];
        left[pos] = 0.5f * (in_l + in_r) + dr * feedback;
        right[pos] = dl * feedback;
        pos = (pos + 1) % left.size();
        *out_l = dl;
        *out_r = dr;
    }
};

// Schroeder-Moorer reverb: parallel damped combs into series all-passes, with
// slightly different lengths per side for width.
struct Reverb {
    struct Comb {
        std::vector<float> buffer;
        size_t pos = 0;
        float store = 0.0f;
        float process(float x, float feedback, float damp) {
            float y = buffer[pos];
            store = y * (1.0f - damp) + store * damp;
            buffer[pos] = x + store * feedback;
            pos = (pos + 1) % buffer.size();
            return y;
        }
    };
    struct AllPass {
        std::vector<float> buffer;
        size_t pos = 0;
        float process(float x) {
            float b = buffer[pos];
            buffer[pos] = x + b * 0.5f;
            pos = (pos + 1) % buffer.size();
            return b - x;
        }
    };
    Comb combs[2][4];
    AllPass passes[2][2];

    Reverb() {
        const int comb_lengths[4] = {1116, 1277, 1422, 1557};
        const int pass_lengths[2] = {556, 441};
        for (int side = 0; side < 2; side++) {
            for (int i = 0; i < 4; i++) combs[side][i].buffer.assign(comb_lengths[i] + 23 * side, 0.0f);
            for (int i = 0; i < 2; i++) passes[side][i].buffer.assign(pass_lengths[i] + 23 * side, 0.0f);
        }
    }

    void process(float in, float* out_l, float* out_r) {
        float* outs[2] = {out_l, out_r};
        for (int side = 0; side < 2; side++) {
            float sum = 0.0f;
            for (Comb& c : combs[side]) sum += c.process(in, 0.84f, 0.25f);
            for (AllPass& a : passes[side]) sum = a.process(sum);
            *outs[side] = sum * 0.25f;
        }
    }
};
