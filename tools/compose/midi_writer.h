// A minimal Standard MIDI File writer (format 1): named tracks of notes,
// control changes and meta events, serialised with delta times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

const int TICKS_PER_QUARTER = 480;

struct MidiEvent {
    uint32_t tick;
    int order;  // at equal ticks: meta 0, note-off 1, controller 2, note-on 3
    std::vector<uint8_t> bytes;
};

struct MidiTrackWriter {
    std::string name;
    int channel = 0;
    std::vector<MidiEvent> events;

    static uint32_t ticks(double beat) { return static_cast<uint32_t>(beat * TICKS_PER_QUARTER + 0.5); }

    // A note of `length` beats starting at `beat`.
    void note(double beat, double length, int pitch, int velocity) {
        events.push_back({ticks(beat), 3, {uint8_t(0x90 | channel), uint8_t(pitch), uint8_t(velocity)}});
        events.push_back({ticks(beat + length), 1, {uint8_t(0x80 | channel), uint8_t(pitch), 0}});
    }
    void control(double beat, int controller, int value) {
        events.push_back({ticks(beat), 2, {uint8_t(0xb0 | channel), uint8_t(controller), uint8_t(value)}});
    }
    void meta(double beat, int type, const std::vector<uint8_t>& data) {
        MidiEvent e{ticks(beat), 0, {0xff, uint8_t(type), uint8_t(data.size())}};
        e.bytes.insert(e.bytes.end(), data.begin(), data.end());
        events.push_back(e);
    }
};

// Serialises the tracks into a format-1 file; false if it cannot be written.
bool write_midi_file(const char* path, std::vector<MidiTrackWriter>& tracks);
