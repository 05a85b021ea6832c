// Instrument voices: drums from shaped noise and swept sines, subtractive
// bass, pad, lead and arpeggio voices from band-limited oscillators through
// per-note filters.
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp.h"

namespace {

// Attack (linear), decay (exponential towards sustain), release (linear),
// all in seconds; `held` is how long the note is held.
struct Envelope {
    float attack, decay, sustain, release;

    float held_level(float t) const {
        // Both branches give 1 at t = attack, so the level has no step there. With the bass values
        // it is about 0.7 + 0.3 * 0.37 = 0.81 one decay time later.
        if (t < attack) return t / attack;
        return sustain + (1.0f - sustain) * std::exp(-(t - attack) / decay);
    }
    float level(float t, float held) const {
        if (t < held) return held_level(t);
        float r = (t - held) / release;
        // The fade starts from the level reached at note-off, not from sustain, so a note cut
        // short in its attack does not jump. A pad held 0.225 s has reached 0.5 and is at 0.25
        // after 0.7 s of release.
        return r >= 1.0f ? 0.0f : held_level(held) * (1.0f - r);
    }
};

size_t start_frame(const NoteSpan& n) { return static_cast<size_t>(n.start * SAMPLE_RATE + 0.5); }

// Frames from the note-on until the sound has died away.
size_t sounding_frames(const NoteSpan& n, float release) {
    return static_cast<size_t>((n.end - n.start + release) * SAMPLE_RATE) + 1;
}

void pan_add(StereoBuffer* out, size_t frame, float v, float pan) {  // pan -1..1
    // Maps pan -1..1 to 0..pi/2, so the squares of the two gains add up to 1 and the power stays
    // constant. The centre gives each side about 0.707.
    float angle = (pan + 1.0f) * PI_F / 4.0f;
    out->add(frame, v * std::cos(angle), v * std::sin(angle));
}

// Only the start and velocity of the note matter; the hit lasts 0.6 s however long the note is
// held.
void kick(const NoteSpan& n, StereoBuffer* out) {
    size_t at = start_frame(n);
    Oscillator body;
    Noise noise;
    for (size_t i = 0; i < static_cast<size_t>(0.6f * SAMPLE_RATE); i++) {
        float t = i / SAMPLE_RATE;
        // The pitch drops from 160 Hz towards 45 Hz and is near 87 Hz after 35 ms. The oscillator
        // accumulates phase, so the sweep stays continuous.
        float hz = 45.0f + 115.0f * std::exp(-t / 0.035f);
        float v = body.sine(hz) * std::exp(-t / 0.32f) + 0.25f * noise.next() * std::exp(-t / 0.003f);
        // Velocity is applied after tanh, so it changes the loudness but not the amount of
        // saturation.
        v = std::tanh(1.6f * v) * 0.9f * n.velocity;
        out->add(at + i, v, v);
    }
}

void snare(const NoteSpan& n, StereoBuffer* out, bool clap) {
    size_t at = start_frame(n);
    Oscillator tone;
    Noise noise;
    // Seeding from the start frame gives hits at different times different noise, yet the same
    // note always renders the same samples.
    noise.state ^= static_cast<uint32_t>(at * 2654435761u);
    Svf filter;
    filter.set(clap ? 1300.0f : 2400.0f, clap ? 0.55f : 0.2f);
    for (size_t i = 0; i < static_cast<size_t>(0.45f * SAMPLE_RATE); i++) {
        float t = i / SAMPLE_RATE;
        float band, high;
        // The low-pass return value is dropped: the clap uses the band output, the snare the high
        // one.
        filter.process(noise.next(), &band, &high);
        float v;
        if (clap) {
            // Three quick bursts, then the decaying tail.
            float burst = t < 0.03f ? std::exp(-std::fmod(t, 0.01f) / 0.002f) : 0.0f;
            // The tail term runs from the first sample, so it lies under the bursts instead of
            // waiting for them.
            v = band * (burst + std::exp(-t / 0.11f)) * 0.9f;
        } else {
            v = 0.45f * tone.sine(190.0f) * std::exp(-t / 0.07f) + 0.5f * high * std::exp(-t / 0.13f);
        }
        v *= n.velocity;
        out->add(at + i, v * 0.95f, v);
    }
}

// `decay` is the time constant of the fade and `length` is where rendering stops. Pitch 42 runs
// 0.25 s at 0.035 s, about seven time constants, and ends below a thousandth of its initial level.
void cymbal(const NoteSpan& n, StereoBuffer* out, float decay, float cutoff, float length) {
    size_t at = start_frame(n);
    // Each side has its own noise and seed; a shared source would collapse the sound to the
    // centre.
    Noise left, right;
    right.state = 0x1234567u ^ static_cast<uint32_t>(at);
    left.state ^= static_cast<uint32_t>(at * 2246822519u);
    Svf fl, fr;
    fl.set(cutoff, 0.3f);
    fr.set(cutoff, 0.3f);
    for (size_t i = 0; i < static_cast<size_t>(length * SAMPLE_RATE); i++) {
        float t = i / SAMPLE_RATE;
        float hl, hr;
        fl.process(left.next(), nullptr, &hl);
        fr.process(right.next(), nullptr, &hr);
        float env = std::exp(-t / decay) * n.velocity * 0.3f;
        out->add(at + i, hl * env * 0.9f, hr * env);
    }
}

}  // namespace

// These figures go with the render functions: 1.4 and 0.2 repeat the pad and lead releases, 2.5 is
// the longest drum, and 0.06 covers bass and arpeggio. Change them together.
double instrument_release_seconds(const char* track_name) {
    if (!strcmp(track_name, "Pad")) return 1.4;
    if (!strcmp(track_name, "Lead")) return 0.2;
    if (!strcmp(track_name, "Drums")) return 2.5;
    return 0.06;
}

void render_drum(const NoteSpan& n, StereoBuffer* out) {
    switch (n.pitch) {
        case 36: kick(n, out); break;
        case 38: snare(n, out, false); break;
        case 39: snare(n, out, true); break;
        case 42: cymbal(n, out, 0.035f, 7500.0f, 0.25f); break;
        case 46: cymbal(n, out, 0.22f, 6500.0f, 0.8f); break;
        case 49: cymbal(n, out, 0.9f, 4000.0f, 2.5f); break;
        default: break;  // the composition uses no other drum
    }
}

void render_click(const NoteSpan& n, StereoBuffer* out) {
    // A sine burst at the note's pitch that starts at full level and dies
    // within 20 ms: its onset is sharp to the sample, its pitch readable.
    size_t at = start_frame(n);
    float hz = midi_to_hz(static_cast<float>(n.pitch));
    Oscillator tone;
    for (size_t i = 0; i < static_cast<size_t>(0.02f * SAMPLE_RATE); i++) {
        float t = i / SAMPLE_RATE;
        float v = tone.sine(hz) * std::exp(-t / 0.005f) * n.velocity;
        out->add(at + i, v, v);
    }
}

void render_bass(const NoteSpan& n, StereoBuffer* out) {
    const Envelope env = {0.003f, 0.15f, 0.7f, 0.05f};
    size_t at = start_frame(n);
    float held = static_cast<float>(n.end - n.start);
    float hz = midi_to_hz(static_cast<float>(n.pitch));
    Oscillator saw, sub;
    Svf filter;
    size_t frames = sounding_frames(n, env.release);
    for (size_t i = 0; i < frames; i++) {
        float t = i / SAMPLE_RATE;
        // Coefficients are refreshed every 16 frames to save the tan in set(). Frame 0 must be
        // included, since a filter that was never set outputs silence. At velocity 1 the cutoff
        // falls from 2560 Hz to about 1040 Hz after 80 ms.
        if (i % 16 == 0) filter.set(160.0f + 2400.0f * n.velocity * std::exp(-t / 0.08f), 0.35f);
        float raw = 0.55f * saw.saw(hz) + 0.5f * sub.sine(hz * 0.5f);
        float v = filter.process(raw) * env.level(t, held) * 0.55f * n.velocity;
        out->add(at + i, v, v);
    }
}

void render_pad(const NoteSpan& n, StereoBuffer* out) {
    const Envelope env = {0.45f, 1.2f, 0.8f, 1.4f};
    size_t at = start_frame(n);
    float held = static_cast<float>(n.end - n.start);
    float hz = midi_to_hz(static_cast<float>(n.pitch));
    const float detune[4] = {-0.11f, 0.04f, 0.11f, -0.04f};  // semitones: left pair, right pair
    Oscillator osc[4], warm;
    float osc_hz[4];
    for (int k = 0; k < 4; k++) {
        // Spreads the starting phases so the four saws do not begin in step, while keeping them
        // repeatable. Pitch 60 starts the first two at about 0.22 and 0.63.
        osc[k].phase = std::fmod(0.137f * (n.pitch + 3 * k), 1.0f);
        // Twelve semitones double the frequency, so 0.11 turns 440 Hz into about 442.8 Hz.
        osc_hz[k] = hz * std::pow(2.0f, detune[k] / 12.0f);
    }
    size_t frames = sounding_frames(n, env.release);
    for (size_t i = 0; i < frames; i++) {
        float t = i / SAMPLE_RATE;
        float e = env.level(t, held) * 0.075f * n.velocity;
        // One sine an octave down is shared by both sides, which keeps the low end centred while
        // the detuned saws differ. There is no filter here; the mixer sweeps one over the whole
        // pad track.
        float w = 0.35f * warm.sine(hz * 0.5f);
        float l = osc[0].saw(osc_hz[0]) + osc[1].saw(osc_hz[1]) + w;
        float r = osc[2].saw(osc_hz[2]) + osc[3].saw(osc_hz[3]) + w;
        out->add(at + i, l * e, r * e);
    }
}

void render_lead(const NoteSpan& n, float vibrato_depth, StereoBuffer* out) {
    const Envelope env = {0.01f, 0.3f, 0.65f, 0.2f};
    size_t at = start_frame(n);
    float held = static_cast<float>(n.end - n.start);
    float hz = midi_to_hz(static_cast<float>(n.pitch));
    Oscillator saw, square, lfo;
    Svf filter;
    size_t frames = sounding_frames(n, env.release);
    for (size_t i = 0; i < frames; i++) {
        float t = i / SAMPLE_RATE;
        // Vibrato fades in over the first 0.4 s of the note.
        float depth = vibrato_depth * std::min(t / 0.4f, 1.0f);
        // The LFO swings the pitch by `depth` semitones either way; the mixer passes at most 0.35.
        // The result feeds both oscillators, so they bend together.
        float f = hz * std::pow(2.0f, depth * lfo.sine(5.5f) / 12.0f);
        if (i % 16 == 0) filter.set(1400.0f + 4200.0f * std::exp(-t / 0.25f), 0.25f);
        float raw = 0.5f * saw.saw(f) + 0.35f * square.square(f * 1.003f);
        float v = filter.process(raw) * env.level(t, held) * 0.3f * n.velocity;
        pan_add(out, at + i, v, 0.0f);
    }
}

void render_arp(const NoteSpan& n, StereoBuffer* out) {
    const float release = 0.06f;
    size_t at = start_frame(n);
    float held = static_cast<float>(n.end - n.start);
    float hz = midi_to_hz(static_cast<float>(n.pitch));
    Oscillator saw, square;
    Svf filter;
    size_t frames = sounding_frames(n, release);
    for (size_t i = 0; i < frames; i++) {
        float t = i / SAMPLE_RATE;
        if (i % 16 == 0) filter.set(500.0f + 5500.0f * n.velocity * std::exp(-t / 0.05f), 0.45f);
        // The decay goes on through note-off, and the release ramp multiplies it rather than
        // replacing it.
        float amp = std::exp(-t / 0.3f);
        // The max matters for the extra frame from sounding_frames, where the ramp could go below
        // zero and flip the sign.
        if (t > held) amp *= std::max(0.0f, 1.0f - (t - held) / release);
        float raw = 0.5f * saw.saw(hz) + 0.15f * square.square(hz * 2.0f);
        float v = filter.process(raw) * amp * 0.28f * n.velocity;
        out->add(at + i, v, v);
    }
}
