// A small writer of Standard MIDI File bytes for the reader's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct MidiBytes {
    std::vector<unsigned char> bytes;

    void add(std::initializer_list<int> values) {
        for (int v : values) bytes.push_back(static_cast<unsigned char>(v));
    }
    void add_u32(uint32_t v) { add({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}); }
    void add_text(const std::string& s) {
        for (char c : s) bytes.push_back(static_cast<unsigned char>(c));
    }
};

// "MThd", length 6, format 1, `tracks`, `division` ticks per quarter note.
inline MidiBytes midi_header(int tracks, int division) {
    MidiBytes m;
    m.add_text("MThd");
    m.add_u32(6);
    m.add({0, 1, tracks >> 8, tracks & 255, division >> 8, division & 255});
    return m;
}

// Appends a track chunk whose events are `events` (an end-of-track event is
// not added; tests add it where they want it).
inline void add_track(MidiBytes* m, const MidiBytes& events) {
    m->add_text("MTrk");
    m->add_u32(static_cast<uint32_t>(events.bytes.size()));
    m->bytes.insert(m->bytes.end(), events.bytes.begin(), events.bytes.end());
}

inline MidiBytes track_events(std::initializer_list<int> values) {
    MidiBytes e;
    e.add(values);
    return e;
}
