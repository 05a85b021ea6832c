// MIDI file reader: the subset of the Standard MIDI File format the music
// uses. Keeps per track every note-on and note-off and every controller change
// with its time in beats (quarter notes), plus the file's tempo, time
// signature and key signature. Anything outside the subset, and any length
// that runs past the end of the file or of its track chunk, is fatal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/music/modulator.h"

// One note number of a track. `times` alternate note-on (time in beats, zero
// or positive, sign bit clear) and note-off (the negated time, sign bit set,
// velocity 0); channels are merged.
struct MidiNote {
    uint8_t note = 0;  // MIDI note number
    char name[8] = {};  // pitch class and octave, "C5" for note 60
    std::vector<float> times;
    std::vector<uint8_t> velocities;
};

struct MidiController {
    std::vector<float> times;  // beats
    std::vector<uint8_t> values;
};

// Ownership: held by value in MidiData::tracks; owns its modulators.
struct MidiTrack {
    std::string name;            // track name meta event; empty when none
    int32_t note_event_count = 0;  // note-on and note-off events read, stored or not
    std::vector<MidiNote> notes;   // one per note number, in order of first appearance
    MidiController controllers[128];  // controllers 7 and 10 are not stored here
    float volume = 0.78125f;  // the raw value 0..127 once controller 7 is seen
    float pan = 0.5f;         // the raw value 0..127 once controller 10 is seen
    std::vector<std::unique_ptr<Modulator>> modulators;
};

// Ownership: made by Music::load_midi and owned by the Music.
struct MidiData {
    // Reads `path` through the data access layer and parses it.
    explicit MidiData(const char* path);
    // Parses a file held in memory (`size` bytes; nothing past them is read).
    MidiData(const unsigned char* file, int size);

    std::vector<MidiTrack> tracks;  // tracks with at least one note event, in file order
    std::string copyright;          // empty when the file has none
    std::string text;               // empty when the file has none
    float bpm = 120.0f;             // quarter notes per minute, two decimals
    uint8_t time_signature_numerator = 4;
    uint8_t time_signature_denominator = 4;  // the actual denominator
    uint8_t clocks_per_click = 24;
    uint8_t thirty_seconds_per_quarter = 8;
    int8_t key_sharps = 0;  // sharps positive, flats negative
    bool key_minor = false;

private:
    void parse(const unsigned char* file, int size);
};

// The name of a MIDI note number: "C%i" .. "B%i" with octave note / 12.
void midi_note_name(int note, char* name, int size);
