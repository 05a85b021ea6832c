// The MIDI reader: tempo, signatures, note and controller storage, the track
// subset, and every fatal path including truncated and lying files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "support/death.h"
#include "music/midi_bytes.h"
#include "util/music/midi.h"

namespace {

// Parses from an exactly sized heap copy, so that any read past the end is
// caught by AddressSanitizer.
MidiData parse(const MidiBytes& m) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[m.bytes.size()]);
    memcpy(copy.get(), m.bytes.data(), m.bytes.size());
    return MidiData(copy.get(), static_cast<int>(m.bytes.size()));
}

// One track: a tempo event of `us` microseconds per quarter, one note.
MidiBytes tempo_file(int us) {
    MidiBytes m = midi_header(1, 96);
    add_track(&m, track_events({0, 0xff, 0x51, 3, us >> 16, us >> 8 & 255, us & 255,
                                0, 0x90, 60, 100, 0, 0xff, 0x2f, 0}));
    return m;
}

const char* const kProgramChangeLocation = "Error in file src/util/music/midi.cpp:";

}  // namespace

TEST(MidiData, TempoIsRoundedToTwoDecimals) {
    struct Case { int us; float bpm; } cases[] = {{500000, 120.0f}, {461538, 130.0f},
                                                 {400000, 150.0f}, {600000, 100.0f},
                                                 {481283, 124.67f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(parse(tempo_file(c.us)).bpm, c.bpm) << c.us;
}

TEST(MidiData, ConductorTrackIsDroppedAndSignaturesAreRead) {
    MidiBytes m = midi_header(3, 480);
    add_track(&m, track_events({0, 0xff, 0x51, 3, 0x07, 0x0a, 0xe2,   // 461538 us
                                0, 0xff, 0x58, 4, 3, 3, 24, 8,        // 3/8
                                0, 0xff, 0x59, 2, 0xfd, 1,            // 3 flats, minor
                                0, 0xff, 0x01, 2, 'h', 'i', 0, 0xff, 0x2f, 0}));
    MidiBytes bass = track_events({0, 0xff, 0x03, 4});
    bass.add_text("Bass");
    bass.add({0, 0x90, 36, 90, 0x83, 0x60, 0x80, 36, 0, 0, 0xff, 0x2f, 0});
    add_track(&m, bass);
    MidiBytes lead = track_events({0, 0xff, 0x03, 4});
    lead.add_text("Lead");
    lead.add({0, 0xff, 0x02, 1, 'c', 0x81, 0x70, 0x91, 72, 64, 0, 0xff, 0x2f, 0});
    add_track(&m, lead);

    MidiData midi = parse(m);
    ASSERT_EQ(midi.tracks.size(), 2u);
    EXPECT_EQ(midi.tracks[0].name, "Bass");
    EXPECT_EQ(midi.tracks[1].name, "Lead");
    EXPECT_FLOAT_EQ(midi.bpm, 130.0f);
    EXPECT_EQ(midi.time_signature_numerator, 3);
    EXPECT_EQ(midi.time_signature_denominator, 8);
    EXPECT_EQ(midi.clocks_per_click, 24);
    EXPECT_EQ(midi.thirty_seconds_per_quarter, 8);
    EXPECT_EQ(midi.key_sharps, -3);
    EXPECT_TRUE(midi.key_minor);
    EXPECT_EQ(midi.text, "hi");
    EXPECT_EQ(midi.copyright, "c");
    // 0x83 0x60 = 480 ticks = 1 beat; 0x81 0x70 = 240 ticks = half a beat.
    const MidiNote& b = midi.tracks[0].notes.at(0);
    EXPECT_STREQ(b.name, "C3");
    ASSERT_EQ(b.times.size(), 2u);
    EXPECT_FLOAT_EQ(b.times[0], 0.0f);
    EXPECT_FLOAT_EQ(b.times[1], -1.0f);
    EXPECT_EQ(midi.tracks[1].notes.at(0).times.at(0), 0.5f);
    EXPECT_STREQ(midi.tracks[1].notes[0].name, "C6");
}

TEST(MidiData, RunningStatusRepeatsAndControllers) {
    MidiBytes m = midi_header(1, 4);
    add_track(&m, track_events({
        0, 0x90, 60, 100,  // C5 on at 0
        1, 62, 90,         // running status: D5 on at 0.25
        1, 60, 80,         // C5 on again: counted, not stored
        2, 60, 0,          // C5 off at 1 (velocity 0)
        0, 0x80, 60, 64,   // C5 off again: counted, not stored
        0, 0xb3, 7, 100,   // volume
        0, 10, 32,         // running status: pan
        4, 74, 5,          // controller 74 at 2 beats
        0, 0xa0, 1, 2, 0, 0xd0, 3, 0, 0xe0, 0, 64,  // ignored events
        4, 0x91, 62, 0,    // D5 off at 3 beats on another channel
        0, 0xff, 0x2f, 0}));
    MidiData midi = parse(m);
    ASSERT_EQ(midi.tracks.size(), 1u);
    const MidiTrack& t = midi.tracks[0];
    EXPECT_EQ(t.note_event_count, 6);
    ASSERT_EQ(t.notes.size(), 2u);
    EXPECT_EQ(t.notes[0].note, 60);
    EXPECT_STREQ(t.notes[1].name, "D5");
    EXPECT_EQ(t.notes[0].times, (std::vector<float>{0.0f, -1.0f}));
    EXPECT_EQ(t.notes[0].velocities, (std::vector<uint8_t>{100, 0}));
    EXPECT_EQ(t.notes[1].times, (std::vector<float>{0.25f, -3.0f}));
    EXPECT_FLOAT_EQ(t.volume, 100.0f);
    EXPECT_FLOAT_EQ(t.pan, 32.0f);
    EXPECT_TRUE(t.controllers[7].times.empty());
    EXPECT_EQ(t.controllers[74].times, (std::vector<float>{2.0f}));
    EXPECT_EQ(t.controllers[74].values, (std::vector<uint8_t>{5}));
}

TEST(MidiData, DefaultsAndEmptyFiles) {
    MidiData none = parse(midi_header(0, 96));
    EXPECT_TRUE(none.tracks.empty());
    EXPECT_FLOAT_EQ(none.bpm, 120.0f);
    EXPECT_EQ(none.time_signature_denominator, 4);
    MidiBytes m = midi_header(1, 96);
    add_track(&m, track_events({0, 0x90, 1, 1}));
    MidiData one = parse(m);
    const MidiTrack& t = one.tracks.at(0);
    EXPECT_FLOAT_EQ(t.volume, 0.78125f);
    EXPECT_FLOAT_EQ(t.pan, 0.5f);
    EXPECT_TRUE(t.name.empty());
}

// An off at beat 0 is stored as -0.0 and must still count as off, so the
// next note-on is kept.
TEST(MidiData, OffAtBeatZeroCountsAsOff) {
    MidiBytes m = midi_header(1, 1);
    add_track(&m, track_events({0, 0x90, 40, 1, 0, 0x80, 40, 0, 2, 0x90, 40, 1}));
    MidiData midi = parse(m);
    const MidiNote& n = midi.tracks.at(0).notes.at(0);
    ASSERT_EQ(n.times.size(), 3u);
    EXPECT_TRUE(std::signbit(n.times[1]));
    EXPECT_FLOAT_EQ(n.times[2], 2.0f);
}

TEST(MidiData, NoteNames) {
    struct Case { int note; const char* name; } cases[] = {
        {0, "C0"}, {60, "C5"}, {61, "C#5"}, {69, "A5"}, {71, "B5"}, {127, "G10"}};
    for (const Case& c : cases) {
        char name[8];
        midi_note_name(c.note, name, sizeof(name));
        EXPECT_STREQ(name, c.name);
    }
}

TEST(MidiDataDeathTest, UnsupportedContentIsFatal) {
    struct Case { std::initializer_list<int> events; const char* message; } cases[] = {
        {{0, 0xff, 3, 1, 'a', 0, 0xff, 3, 1, 'b'}, "Retrieving track name failed!"},
        {{0, 0xff, 3, 0}, "Retrieving track name failed!"},
        {{0, 0xff, 1, 1, 'a', 0, 0xff, 1, 1, 'b'}, "Retrieving text info failed!"},
        {{0, 0xff, 2, 0}, "Retrieving copyright info failed!"},
        {{0, 0xf0, 1, 0xf7}, "  Got SysEx event, not supported yet, panicking!"},
        {{0, 0xf7, 0}, "  Got SysEx event, not supported yet, panicking!"},
        {{0, 0xc0, 5}, kProgramChangeLocation},
        {{0, 0xff, 0x7f, 0}, kProgramChangeLocation},
        {{0, 0xff, 0x20, 1, 0}, kProgramChangeLocation},
        {{0, 0xff, 0x2f, 1, 0}, "Expected 0x00"},
        {{0, 0xff, 0x51, 2, 1, 1}, "Expected 0x03"},
        {{0, 0xff, 0x58, 3, 1, 1, 1}, "Expected 0x04"},
        {{0, 0xff, 0x59, 1, 1}, "Expected 0x02"},
        {{0, 0xff, 0x10, 0}, "  Unknown meta event, panicking!"},
        {{0x81, 0x82, 0x83, 0x84, 0}, "Found 4 bytes of delta time without a 0 MSB"},
        {{0, 0x40, 1}, "Unknown event 4 from 40, corrupt MIDI file? Panicking!"},
        {{0, 0xf3, 1}, "Unknown event f from f3, corrupt MIDI file? Panicking!"},
        {{0, 0xb0, 0x80, 1}, "Controller number 128 out of range in track 1, corrupt MIDI file?"},
    };
    for (const Case& c : cases) {
        MidiBytes m = midi_header(1, 96);
        MidiBytes e;
        e.add(c.events);
        add_track(&m, e);
        EXPECT_FATAL(parse(m), c.message) << c.message;
    }
    MidiBytes bad_header;
    bad_header.add_text("MThx");
    bad_header.add_u32(6);
    EXPECT_FATAL(parse(bad_header), "  Unknown header info, MIDI file format not recognized\n");
    MidiBytes bad_chunk = midi_header(1, 96);
    bad_chunk.add_text("MTrx");
    bad_chunk.add_u32(0);
    EXPECT_FATAL(parse(bad_chunk), " Could not find track chunk header, unrecognized file format!\n");
}

TEST(MidiDataDeathTest, TruncatedAndLyingFilesAreFatal) {
    const char* const past_chunk = "MIDI file is truncated: an event of track 1 runs past the end of its chunk";
    struct Case { std::initializer_list<int> events; const char* message; } cases[] = {
        {{0, 0x90, 60}, past_chunk},                  // velocity missing
        {{0, 0x90, 60, 1, 0x81}, past_chunk},         // delta time cut short
        {{0, 0xff, 3, 9, 'a', 'b'}, past_chunk},      // name longer than the chunk
        {{0, 0xff, 0x51, 3, 7}, past_chunk},          // tempo cut short
        {{0, 0xff}, past_chunk},                      // meta type missing
        {{0x81}, past_chunk},                         // status missing
    };
    for (const Case& c : cases) {
        MidiBytes m = midi_header(1, 96);
        MidiBytes e;
        e.add(c.events);
        add_track(&m, e);
        EXPECT_FATAL(parse(m), c.message);
    }
    MidiBytes lying = midi_header(1, 96);
    lying.add_text("MTrk");
    lying.add_u32(100);
    lying.add({0, 0x90, 60, 100});
    EXPECT_FATAL(parse(lying), "MIDI file is truncated: track 1 claims 100 bytes but only 4 remain");
    EXPECT_FATAL(parse(midi_header(2, 96)), "MIDI file is truncated: track 1 of 2 is missing");
    MidiBytes short_header;
    short_header.add_text("MThd");
    short_header.add({0, 0, 0, 6, 0, 1});
    EXPECT_FATAL(parse(short_header), "MIDI file is truncated: the header runs past the end of the file");
    MidiBytes tiny;
    tiny.add_text("MTh");
    EXPECT_FATAL(parse(tiny), "  Unknown header info, MIDI file format not recognized\n");
}

// A tempo of 0 microseconds per quarter note and a division of 0 ticks would
// make the beat clock or the event times infinite: both are fatal.
TEST(MidiDataDeathTest, ValuesThatWouldMakeTimeInfiniteAreFatal) {
    EXPECT_FATAL(parse(tempo_file(0)),
                 "MIDI tempo event in track 1 sets 0 microseconds per quarter note: the tempo must be above 0");
    MidiBytes m = midi_header(1, 0);
    add_track(&m, track_events({0, 0x90, 60, 100}));
    EXPECT_FATAL(parse(m), "MIDI header sets a division of 0 ticks per quarter note: it must be above 0");
    // The slowest and fastest tempos a file can state stay finite.
    EXPECT_FLOAT_EQ(parse(tempo_file(0xffffff)).bpm, 3.58f);
    EXPECT_FLOAT_EQ(parse(tempo_file(1)).bpm, 60000000.0f);
}

// The time signature's denominator is 2 to the power of its byte, truncated
// to a byte: any power of 8 or more leaves 0 (a fuzzed file with the byte
// 137 once overflowed a floating-point conversion here).
TEST(MidiData, TimeSignatureDenominatorIsTruncatedToAByte) {
    struct Case { int power, denominator; } cases[] = {{0, 1}, {3, 8}, {7, 128}, {8, 0}, {137, 0}, {255, 0}};
    for (const Case& c : cases) {
        MidiBytes m = midi_header(1, 96);
        add_track(&m, track_events({0, 0xff, 0x58, 4, 6, c.power, 24, 8, 0, 0x90, 60, 100}));
        MidiData midi = parse(m);
        EXPECT_EQ(midi.time_signature_numerator, 6) << c.power;
        EXPECT_EQ(midi.time_signature_denominator, c.denominator) << c.power;
    }
}
