// The synthesizer's instruments. Each renders one note (or one drum hit)
// additively into a stereo buffer; the track's filter, level, pan and effect
// sends are applied afterwards by the mixer.
#pragma once

#include <cstddef>
#include <vector>

// Interleaved stereo float buffer at 44100 Hz.
struct StereoBuffer {
    std::vector<float> samples;  // 2 * frames
    size_t frames() const { return samples.size() / 2; }
    void add(size_t frame, float l, float r) {
        if (frame >= frames()) return;
        samples[2 * frame] += l;
        samples[2 * frame + 1] += r;
    }
};

// A note from the MIDI file in seconds.
struct NoteSpan {
    int pitch;
    float velocity;  // 0..1
    double start;    // seconds
    double end;      // seconds
};

// Seconds an instrument keeps sounding after its note-off.
double instrument_release_seconds(const char* track_name);

void render_drum(const NoteSpan& note, StereoBuffer* out);
void render_bass(const NoteSpan& note, StereoBuffer* out);
void render_pad(const NoteSpan& note, StereoBuffer* out);
void render_lead(const NoteSpan& note, float vibrato_depth, StereoBuffer* out);
// The click track's instrument (a measuring aid, no part of the soundtrack).
void render_click(const NoteSpan& note, StereoBuffer* out);
void render_arp(const NoteSpan& note, StereoBuffer* out);
