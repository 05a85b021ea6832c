// pluvos-tool midi FILE: the tempo, time and key signature of a MIDI file,
// then one line per kept track (tracks without notes are dropped by the
// reader): name, note events, distinct notes, controller events.
#include <cstdio>

#include "tools/pluvos_tool/commands.h"
#include "util/music/midi.h"

namespace {

// "D minor" from the key signature's sharps (negative: flats) and mode.
const char* key_name(int sharps, bool minor) {
    static const char* const major_keys[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                               "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
    static const char* const minor_keys[15] = {"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                               "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
    if (sharps < -7 || sharps > 7) return "?";
    return minor ? minor_keys[sharps + 7] : major_keys[sharps + 7];
}

}  // namespace

int tool_midi(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pluvos-tool midi FILE\n");
        return 2;
    }
    MidiData midi(argv[1]);
    printf("tempo: %.2f bpm\n", midi.bpm);
    printf("time signature: %i/%i (%i clocks per click, %i thirty-second notes per quarter)\n",
           midi.time_signature_numerator, midi.time_signature_denominator, midi.clocks_per_click,
           midi.thirty_seconds_per_quarter);
    int accidentals = midi.key_sharps < 0 ? -midi.key_sharps : midi.key_sharps;
    printf("key signature: %i %s%s, %s %s\n", accidentals, midi.key_sharps < 0 ? "flat" : "sharp",
           accidentals == 1 ? "" : "s", key_name(midi.key_sharps, midi.key_minor),
           midi.key_minor ? "minor" : "major");
    if (!midi.text.empty()) printf("text: %s\n", midi.text.c_str());
    if (!midi.copyright.empty()) printf("copyright: %s\n", midi.copyright.c_str());
    printf("tracks: %zu\n", midi.tracks.size());
    for (const MidiTrack& t : midi.tracks) {
        size_t controller_events = 0;
        for (const MidiController& c : t.controllers) controller_events += c.times.size();
        printf("  \"%s\": %i note events, %zu distinct notes, %zu controller events, volume %.0f, "
               "pan %.0f\n",
               t.name.c_str(), t.note_event_count, t.notes.size(), controller_events, t.volume,
               t.pan);
    }
    return 0;
}
