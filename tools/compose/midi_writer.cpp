// Serialisation of the composed tracks: header chunk, then one track chunk
// per track with its name first and an end-of-track event last.
#include "midi_writer.h"

#include <algorithm>
#include <cstdio>

namespace {

// Builds the whole MIDI file in memory and writes it in one go. Numbers go out high byte first,
// and each track's body is finished before its chunk header, which needs the body's length.
void put_u32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

// Splits the value into 7-bit groups, low first, then emits them high first with the top bit set
// on all but the last: 480 = 3 * 128 + 96 becomes 0x83 0x60. Zero still gives one byte.
void put_delta(std::vector<uint8_t>* out, uint32_t v) {
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = uint8_t(v & 0x7f);
        v >>= 7;
    } while (v != 0 && n < 4);
    while (n > 1) out->push_back(groups[--n] | 0x80);
    out->push_back(groups[0]);
}

}  // namespace

bool write_midi_file(const char* path, std::vector<MidiTrackWriter>& tracks) {
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    put_u32(&file, 6);
    file.insert(file.end(), {0, 1, 0, uint8_t(tracks.size()), TICKS_PER_QUARTER >> 8,
                             TICKS_PER_QUARTER & 255});
    for (MidiTrackWriter& t : tracks) {
        // Sorts the caller's events in place. Deltas are unsigned differences, so a tick running
        // backwards would wrap.
        std::stable_sort(t.events.begin(), t.events.end(), [](const MidiEvent& a, const MidiEvent& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::vector<uint8_t> body;
        put_delta(&body, 0);
        body.insert(body.end(), {0xff, 0x03, uint8_t(t.name.size())});
        body.insert(body.end(), t.name.begin(), t.name.end());
        uint32_t now = 0;
        for (const MidiEvent& e : t.events) {
            put_delta(&body, e.tick - now);
            now = e.tick;
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        }
        body.insert(body.end(), {0, 0xff, 0x2f, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        put_u32(&file, uint32_t(body.size()));
        file.insert(file.end(), body.begin(), body.end());
    }
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing comes first so that it happens even after a short write.
    return fclose(f) == 0 && ok;
}
