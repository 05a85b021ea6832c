// The MIDI file reader. Whatever it accepts gives a finite, positive tempo
// and finite event times: nothing infinite or NaN reaches the beat clock.
#include <cmath>
#include <cstdlib>

#include "fuzz_support.h"
#include "util/music/midi.h"

namespace {

void write_seeds() {
    // A type-1 file: conductor track with tempo, time and key signature,
    // then a named track with notes, running status and controllers.
    const uint8_t file[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 25,
        0, 0xff, 0x51, 3, 0x07, 0x0a, 0xe2, 0, 0xff, 0x58, 4, 4, 2, 24, 8,
        0, 0xff, 0x59, 2, 0xfd, 1, 0, 0xff, 0x2f, 0,
        'M', 'T', 'r', 'k', 0, 0, 0, 40,
        0, 0xff, 0x03, 4, 'L', 'e', 'a', 'd', 0, 0xff, 0x01, 2, 'h', 'i',
        0, 0x90, 60, 100, 0x60, 64, 90, 0x30, 0x80, 60, 0, 0, 0xb0, 74, 5, 0, 7, 99,
        0, 0xe0, 1, 2, 0, 0xff, 0x2f, 0};
    fuzz_write_seed("two_tracks.mid", file, sizeof(file));
    _Exit(0);  // not exit(): the fuzzer counts an exit as a finding
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup();
    if (!fuzz_seed_dir().empty()) write_seeds();
    if (size > 0x7fffffff) return 0;
    try {
        MidiData midi(data, int(size));
        if (!std::isfinite(midi.bpm) || !(midi.bpm > 0.0f)) abort();
        for (const MidiTrack& track : midi.tracks) {
            for (const MidiNote& note : track.notes)
                for (float t : note.times)
                    if (!std::isfinite(t)) abort();
            for (const MidiController& controller : track.controllers)
                for (float t : controller.times)
                    if (!std::isfinite(t)) abort();
        }
    } catch (const FuzzRejected&) {
    }
    return 0;
}
