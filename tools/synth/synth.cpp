// synth: renders the soundtrack's MIDI file to an Ogg Vorbis stream.
//
// The file is read with the demo's own MIDI reader, so the rendered notes and
// the demo's beat clock use the same tempo (the reader's bpm). Each named
// track is one instrument: Drums, Bass, Pad, Lead, Arp (and Click, for the
// click track that measures sync). Per track the mixer
// applies controller 74 as a low-pass cutoff sweep, controller 7 as level,
// controller 10 as pan, ducks bass, pad and arpeggio under the kick, and
// sends lead, arpeggio, pad and drums to a ping-pong delay and a reverb.
// The mix is soft-limited and normalised to -1 dBFS. Rendering is
// deterministic: the same MIDI file always gives the same samples.
//
// usage: synth INPUT.mid OUTPUT.ogg [OUTPUT.wav]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dsp.h"
#include "instruments.h"
#include "ogg_encode.h"
#include "util/music/midi.h"

namespace {

struct TrackMix {
    const char* name;
    float duck;        // 0..1 depth of the kick ducking
    float delay_send;  // 0..1
    float reverb_send;
    bool cutoff_sweep;  // controller 74 drives a low-pass
};

const TrackMix kMix[] = {
    {"Drums", 0.0f, 0.0f, 0.06f, false}, {"Bass", 0.3f, 0.0f, 0.0f, false},
    {"Pad", 0.5f, 0.0f, 0.35f, true},    {"Lead", 0.0f, 0.3f, 0.22f, false},
    {"Arp", 0.35f, 0.28f, 0.12f, true},  {"Click", 0.0f, 0.0f, 0.0f, false},
};

std::vector<unsigned char> read_file(const char* path) {
    std::vector<unsigned char> bytes;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

// The note spans of a track, in seconds, from the reader's alternating
// on/off time lists. A note left on ends at `song_end`.
std::vector<NoteSpan> note_spans(const MidiTrack& track, double seconds_per_beat, double song_end) {
    std::vector<NoteSpan> spans;
    for (const MidiNote& note : track.notes) {
        for (size_t i = 0; i < note.times.size(); i++) {
            if (std::signbit(note.times[i])) continue;
            double end = i + 1 < note.times.size() ? -note.times[i + 1] * seconds_per_beat : song_end;
            spans.push_back({note.note, note.velocities[i] / 127.0f, note.times[i] * seconds_per_beat, end});
        }
    }
    return spans;
}

// The value of a controller at `beat`, interpolated between its events;
// `fallback` before the first one.
float controller_at(const MidiController& c, float beat, float fallback) {
    if (c.times.empty() || beat < c.times[0]) return fallback;
    size_t i = std::upper_bound(c.times.begin(), c.times.end(), beat) - c.times.begin();
    if (i >= c.times.size()) return c.values.back();
    float t0 = c.times[i - 1], t1 = c.times[i];
    float u = t1 > t0 ? (beat - t0) / (t1 - t0) : 1.0f;
    return c.values[i - 1] + (c.values[i] - c.values[i - 1]) * u;
}

bool write_wav(const char* path, const std::vector<float>& mix) {
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    uint32_t data_bytes = static_cast<uint32_t>(mix.size() * 2);
    uint32_t header[11] = {0x46464952u, 36 + data_bytes, 0x45564157u, 0x20746d66u, 16,
                           0x00020001u, 44100, 44100 * 4, 0x00100004u, 0x61746164u, data_bytes};
    bool ok = fwrite(header, 4, 11, f) == 11;
    for (float v : mix) {
        int16_t s = static_cast<int16_t>(std::lrint(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f));
        ok = ok && fwrite(&s, 2, 1, f) == 1;
    }
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: synth INPUT.mid OUTPUT.ogg [OUTPUT.wav]\n");
        return 2;
    }
    std::vector<unsigned char> file = read_file(argv[1]);
    if (file.empty()) {
        fprintf(stderr, "synth: cannot read %s\n", argv[1]);
        return 1;
    }
    MidiData midi(file.data(), static_cast<int>(file.size()));
    const double seconds_per_beat = 60.0 / midi.bpm;

    // The song ends when the last note has been released plus a reverb tail.
    double last_off = 0.0;
    for (const MidiTrack& t : midi.tracks)
        for (const MidiNote& n : t.notes)
            for (float time : n.times) last_off = std::max(last_off, std::fabs(time) * seconds_per_beat);
    const double song_end = last_off + 2.0;
    const size_t frames = static_cast<size_t>(song_end * SAMPLE_RATE);

    // Kick onsets drive the ducking of the sustained parts.
    std::vector<double> kicks;
    for (const MidiTrack& t : midi.tracks)
        if (t.name == "Drums")
            for (const NoteSpan& s : note_spans(t, seconds_per_beat, song_end))
                if (s.pitch == 36) kicks.push_back(s.start);
    std::sort(kicks.begin(), kicks.end());

    std::vector<float> mix(2 * frames, 0.0f);
    std::vector<float> delay_bus(2 * frames, 0.0f), reverb_bus(frames, 0.0f);
    for (const MidiTrack& track : midi.tracks) {
        const TrackMix* m = nullptr;
        for (const TrackMix& candidate : kMix)
            if (track.name == candidate.name) m = &candidate;
        if (m == nullptr) {
            fprintf(stderr, "synth: no instrument for track \"%s\"\n", track.name.c_str());
            return 1;
        }
        StereoBuffer dry;
        dry.samples.assign(2 * frames, 0.0f);
        for (const NoteSpan& s : note_spans(track, seconds_per_beat, song_end)) {
            if (track.name == "Drums") render_drum(s, &dry);
            else if (track.name == "Bass") render_bass(s, &dry);
            else if (track.name == "Pad") render_pad(s, &dry);
            else if (track.name == "Arp") render_arp(s, &dry);
            else if (track.name == "Click") render_click(s, &dry);
            else {
                float beat = static_cast<float>(s.start / seconds_per_beat);
                float depth = controller_at(track.controllers[1], beat, 0.0f) / 127.0f * 0.35f;
                render_lead(s, depth, &dry);
            }
        }
        float gain = std::pow(track.volume / 127.0f, 2.0f) * 1.6f;
        float angle = (track.pan / 127.0f) * PI_F / 2.0f;
        float pan_l = std::cos(angle) * 1.41421356f, pan_r = std::sin(angle) * 1.41421356f;
        Svf filter_l, filter_r;
        size_t next_kick = 0;
        double last_kick = -10.0;
        for (size_t i = 0; i < frames; i++) {
            double t = i / static_cast<double>(SAMPLE_RATE);
            if (m->cutoff_sweep && i % 32 == 0) {
                float value = controller_at(track.controllers[74], static_cast<float>(t / seconds_per_beat), 127.0f);
                float hz = 120.0f * std::pow(2.0f, value / 127.0f * 7.2f);
                filter_l.set(hz, 0.2f);
                filter_r.set(hz, 0.2f);
            }
            while (next_kick < kicks.size() && kicks[next_kick] <= t) last_kick = kicks[next_kick++];
            float duck = 1.0f - m->duck * static_cast<float>(std::exp(-(t - last_kick) / 0.11));
            float l = dry.samples[2 * i], r = dry.samples[2 * i + 1];
            if (m->cutoff_sweep) {
                l = filter_l.process(l);
                r = filter_r.process(r);
            }
            l *= gain * pan_l * duck;
            r *= gain * pan_r * duck;
            mix[2 * i] += l;
            mix[2 * i + 1] += r;
            delay_bus[2 * i] += l * m->delay_send;
            delay_bus[2 * i + 1] += r * m->delay_send;
            reverb_bus[i] += (l + r) * 0.5f * m->reverb_send;
        }
    }

    // Effect returns: a dotted-eighth ping-pong delay and the reverb.
    PingPongDelay delay(static_cast<float>(0.75 * seconds_per_beat), 0.38f);
    Reverb reverb;
    for (size_t i = 0; i < frames; i++) {
        float dl, dr, rl, rr;
        delay.process(delay_bus[2 * i], delay_bus[2 * i + 1], &dl, &dr);
        reverb.process(reverb_bus[i] + 0.3f * (dl + dr), &rl, &rr);
        mix[2 * i] += dl + rl;
        mix[2 * i + 1] += dr + rr;
    }

    // Master gain into a soft limiter that only rounds the loudest peaks, a
    // short fade at the very end, then normalisation to -1.5 dBFS, which
    // leaves room for the encoder's overshoot.
    float peak = 0.0f;
    const float master = 0.42f;
    const size_t fade = static_cast<size_t>(0.5f * SAMPLE_RATE);
    for (size_t i = 0; i < mix.size(); i++) {
        float v = std::tanh(mix[i] * master);
        size_t frame = i / 2;
        if (frame + fade > frames) v *= static_cast<float>(frames - frame) / fade;
        mix[i] = v;
        peak = std::max(peak, std::fabs(v));
    }
    const float target = 0.841f;
    if (peak > 0.0f)
        for (float& v : mix) v *= target / peak;

    if (!write_ogg(argv[2], mix, 0.5f, "Das Zentrolu")) {
        fprintf(stderr, "synth: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4 && !write_wav(argv[3], mix)) {
        fprintf(stderr, "synth: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
