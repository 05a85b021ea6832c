// MIDI file parsing: header, track chunks and the accepted events.
#include "util/music/midi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "util/data/datafile.h"
#include "util/matrix/matrix.h"
#include "util/util/fatal.h"

namespace {

// A bounded read cursor: nothing at or past `end` is ever read.
struct MidiCursor {
    const unsigned char* data;
    size_t pos;
    size_t end;
    int track;  // 1-based track number for messages
};

unsigned char take(MidiCursor* c) {
    if (c->pos >= c->end)
        FATAL("MIDI file is truncated: an event of track %i runs past the end of its chunk",
              c->track);
    return c->data[c->pos++];
}

// Delta time: 7 bits per byte, most significant group first, top bit set on
// all but the last byte; at most four bytes.
uint32_t take_delta_time(MidiCursor* c) {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        unsigned char b = take(c);
        value = (value << 7) | (b & 0x7f);
        if (!(b & 0x80)) return value;
    }
    FATAL("Found 4 bytes of delta time without a 0 MSB");
}

// The meta events that are fatal with the location-only report.
bool is_unsupported_meta(unsigned char type) {
    switch (type) {
        case 0x00: case 0x04: case 0x05: case 0x06: case 0x07: case 0x20: case 0x54: case 0x7f:
            return true;
        default:
            return false;
    }
}

// Reads the text of a text, copyright or track name event into `field`,
// which must still be empty; `failure` is the message otherwise.
void take_text(MidiCursor* c, unsigned char length, std::string* field, const char* failure) {
    if (length == 0 || !field->empty()) FATAL("%s", failure);
    std::string value;
    for (int i = 0; i < length; i++) value += static_cast<char>(take(c));
    *field = value;
}

void expect_length(unsigned char length, unsigned char expected) {
    if (length != expected) FATAL("Expected 0x%02X", expected);
}

struct TrackParser {
    MidiData* midi;
    MidiTrack* track;
    MidiCursor* cursor;

    void meta_event() {
        unsigned char type = take(cursor);
        unsigned char length = take(cursor);
        switch (type) {
            case 0x01:
                take_text(cursor, length, &midi->text, "Retrieving text info failed!");
                return;
            case 0x02:
                take_text(cursor, length, &midi->copyright, "Retrieving copyright info failed!");
                return;
            case 0x03:
                take_text(cursor, length, &track->name, "Retrieving track name failed!");
                return;
            case 0x2f:
                expect_length(length, 0x00);
                return;
            case 0x51: {
                expect_length(length, 0x03);
                uint32_t us = static_cast<uint32_t>(take(cursor)) << 16;
                us |= static_cast<uint32_t>(take(cursor)) << 8;
                us |= take(cursor);
                // 0 microseconds per quarter note would make the beat clock
                // infinite.
                if (us == 0)
                    FATAL("MIDI tempo event in track %i sets %u microseconds per quarter note: "
                          "the tempo must be above 0",
                          cursor->track, us);
                midi->bpm = static_cast<float>(
                    round_2_decimals(static_cast<float>(60000000.0 / us)));
                return;
            }
            case 0x58:
                expect_length(length, 0x04);
                midi->time_signature_numerator = take(cursor);
                // 2 to the power of the byte, truncated to a byte: powers
                // of 8 and above leave 0 (computed in integers, since a
                // floating-point 2^255 has no integer value to truncate).
                {
                    unsigned char power = take(cursor);
                    midi->time_signature_denominator =
                        power < 8 ? static_cast<uint8_t>(1u << power) : 0;
                }
                midi->clocks_per_click = take(cursor);
                midi->thirty_seconds_per_quarter = take(cursor);
                return;
            case 0x59:
                expect_length(length, 0x02);
                midi->key_sharps = static_cast<int8_t>(take(cursor));
                midi->key_minor = take(cursor) == 1;
                return;
            default:
                if (is_unsupported_meta(type)) FATAL_PLACEHOLDER();
                FATAL("  Unknown meta event, panicking!");
        }
    }

    // Note-on with velocity above 0 is stored unless the note is already on;
    // velocity 0 (or a note-off) is stored as the negated time unless the
    // note is already off. The sign bit marks an off time, so that an off at
    // beat 0 (stored as -0.0) still counts as off.
    void note_event(float time, unsigned char note, unsigned char velocity) {
        track->note_event_count++;
        MidiNote* entry = nullptr;
        for (MidiNote& n : track->notes)
            if (n.note == note) entry = &n;
        if (entry == nullptr) {
            track->notes.emplace_back();
            entry = &track->notes.back();
            entry->note = note;
            midi_note_name(note, entry->name, sizeof(entry->name));
        }
        bool is_on = !entry->times.empty() && !std::signbit(entry->times.back());
        bool is_off = !entry->times.empty() && std::signbit(entry->times.back());
        if (velocity > 0) {
            if (is_on) return;
            entry->times.push_back(time);
            entry->velocities.push_back(velocity);
        } else {
            if (is_off) return;
            entry->times.push_back(-time);
            entry->velocities.push_back(0);
        }
    }

    void control_change(float time, unsigned char controller, unsigned char value) {
        if (controller > 127)
            FATAL("Controller number %i out of range in track %i, corrupt MIDI file?", controller,
                  cursor->track);
        if (controller == 7) {
            track->volume = value;
        } else if (controller == 10) {
            track->pan = value;
        } else {
            track->controllers[controller].times.push_back(time);
            track->controllers[controller].values.push_back(value);
        }
    }

    void parse(uint16_t ticks_per_quarter) {
        uint32_t ticks = 0;
        unsigned char status = 0;
        while (cursor->pos < cursor->end) {
            ticks += take_delta_time(cursor);
            float time = static_cast<float>(ticks) / static_cast<float>(ticks_per_quarter);
            if (cursor->pos >= cursor->end) take(cursor);  // reports the truncation
            unsigned char next = cursor->data[cursor->pos];
            if (next & 0x80) {
                status = next;
                cursor->pos++;
            }
            switch (status >> 4) {
                case 0x8: {
                    unsigned char note = take(cursor);
                    take(cursor);  // release velocity
                    note_event(time, note, 0);
                    break;
                }
                case 0x9: {
                    unsigned char note = take(cursor);
                    unsigned char velocity = take(cursor);
                    note_event(time, note, velocity);
                    break;
                }
                case 0xa:  // polyphonic pressure
                case 0xe:  // pitch bend
                    take(cursor);
                    take(cursor);
                    break;
                case 0xb: {
                    unsigned char controller = take(cursor);
                    unsigned char value = take(cursor);
                    control_change(time, controller, value);
                    break;
                }
                case 0xc:  // program change
                    FATAL_PLACEHOLDER();
                case 0xd:  // channel pressure
                    take(cursor);
                    break;
                default:
                    if (status == 0xf0 || status == 0xf7)
                        FATAL("  Got SysEx event, not supported yet, panicking!");
                    if (status == 0xff) {
                        meta_event();
                        break;
                    }
                    FATAL("Unknown event %x from %x, corrupt MIDI file? Panicking!", next >> 4,
                          next);
            }
        }
    }
};

uint32_t read_u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

void midi_note_name(int note, char* name, int size) {
    static const char* const pitch[12] = {"C%i",  "C#%i", "D%i",  "D#%i", "E%i",  "F%i",
                                          "F#%i", "G%i",  "G#%i", "A%i",  "A#%i", "B%i"};
    snprintf(name, static_cast<size_t>(size), pitch[note % 12], note / 12);
}

MidiData::MidiData(const char* path) {
    int size = 0;
    char* file = load_file(path, "rb", true, &size);
    if (file == nullptr) FATAL("NULL-buffer specified");
    // The terminator that load_file appends is not part of the file.
    parse(reinterpret_cast<const unsigned char*>(file), size - 1);
    free(file);
}

MidiData::MidiData(const unsigned char* file, int size) { parse(file, size); }

void MidiData::parse(const unsigned char* file, int size) {
    FATAL_IF_NULL(file);
    size_t length = size > 0 ? static_cast<size_t>(size) : 0;
    if (length < 5 || file[0] != 'M' || file[1] != 'T' || file[2] != 'h' || file[3] != 'd' ||
        file[4] != 0)
        FATAL("  Unknown header info, MIDI file format not recognized\n");
    if (length < 14) FATAL("MIDI file is truncated: the header runs past the end of the file");
    int track_count = file[10] << 8 | file[11];
    uint16_t ticks_per_quarter = static_cast<uint16_t>(file[12] << 8 | file[13]);
    // Event times are ticks divided by the division: 0 would make them
    // infinite or NaN.
    if (track_count > 0 && ticks_per_quarter == 0)
        FATAL("MIDI header sets a division of %u ticks per quarter note: it must be above 0",
              unsigned(ticks_per_quarter));
    size_t pos = 14;
    for (int t = 1; t <= track_count; t++) {
        if (length - pos < 8)
            FATAL("MIDI file is truncated: track %i of %i is missing", t, track_count);
        if (file[pos] != 'M' || file[pos + 1] != 'T' || file[pos + 2] != 'r' ||
            file[pos + 3] != 'k')
            FATAL(" Could not find track chunk header, unrecognized file format!\n");
        uint32_t chunk = read_u32(file + pos + 4);
        pos += 8;
        if (chunk > length - pos)
            FATAL("MIDI file is truncated: track %i claims %u bytes but only %u remain", t, chunk,
                  static_cast<unsigned>(length - pos));
        MidiTrack track;
        MidiCursor cursor = {file, pos, pos + chunk, t};
        TrackParser parser = {this, &track, &cursor};
        parser.parse(ticks_per_quarter);
        pos = cursor.pos;
        if (track.note_event_count > 0) tracks.push_back(std::move(track));
    }
}
