// compose: writes the production's soundtrack "Das Zentrolu" as a Standard
// MIDI File.
//
// D minor, 4/4 at 130 bpm (461538 microseconds per quarter note). A conductor
// track holds tempo, time and key signature; one named track per instrument
// (Drums, Bass, Pad, Lead, Arp) holds notes and control changes: 7 volume,
// 10 pan, 74 filter cutoff (Pad, Arp), 1 vibrato depth (Lead). No program
// changes and no SysEx. Sections change on the phrase boundaries of the
// picture timeline: beats 0, 20, 68, 108, 148, 204, 252, 288; the last note
// ends at beat 292.
//
// With --click-track it writes instead a test asset for measuring how far
// the picture is from the sound: the same tempo and metre, and one track
// "Click" with a short note on every beat of [0, BEATS). The pitch tells the
// beats apart: beat b sounds CLICK_LOWEST_PITCH + 3 * (b mod 8), so a
// recording shows which beat a click belongs to within eight beats.
//
// usage: compose OUTPUT.mid
//        compose --click-track BEATS OUTPUT.mid
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "midi_writer.h"

namespace {

enum Drum { KICK = 36, SNARE = 38, CLAP = 39, HAT = 42, OPEN_HAT = 46, CRASH = 49 };

struct Chord {
    int bass;    // root in the bass register
    int pad[4];  // pad voicing
    int arp[4];  // arpeggio tones, lowest first
};

const Chord Dm = {38, {57, 62, 65, 69}, {62, 65, 69, 74}};
const Chord Bb = {34, {58, 62, 65, 70}, {62, 65, 70, 74}};
const Chord F = {41, {57, 60, 65, 69}, {60, 65, 69, 72}};
const Chord C = {36, {55, 60, 64, 67}, {60, 64, 67, 72}};
const Chord Gm = {43, {55, 58, 62, 67}, {62, 67, 70, 74}};
const Chord A = {45, {57, 61, 64, 69}, {61, 64, 69, 73}};

// The main theme over Dm Bb F C Dm Bb F C: (beat within the phrase, pitch,
// length in beats).
struct Phrase {
    double beat;
    int pitch;
    double length;
};

const Phrase theme[] = {
    {0, 69, 1.5},  {1.5, 65, 0.5},  {2, 74, 1},   {3, 72, 1},     // Dm
    {4, 74, 1.5},  {5.5, 77, 0.5},  {6, 76, 1},   {7, 74, 1},     // Bb
    {8, 72, 1.5},  {9.5, 69, 0.5},  {10, 72, 1},  {11, 77, 1},    // F
    {12, 76, 2},   {14, 79, 1},     {15, 76, 1},                  // C
    {16, 77, 1.5}, {17.5, 76, 0.5}, {18, 74, 1},  {19, 69, 1},    // Dm
    {20, 70, 1.5}, {21.5, 74, 0.5}, {22, 77, 2},                  // Bb
    {24, 81, 1.5}, {25.5, 79, 0.5}, {26, 77, 1},  {27, 72, 1},    // F
    {28, 76, 2},   {30, 74, 2},                                   // C
};

// The greetings' counter-melody over Gm Dm Bb A.
const Phrase greeting[] = {
    {0, 74, 1.5},  {1.5, 72, 0.5},  {2, 70, 1},  {3, 67, 1},   // Gm
    {4, 69, 1.5},  {5.5, 65, 0.5},  {6, 69, 1},  {7, 74, 1},   // Dm
    {8, 77, 1.5},  {9.5, 74, 0.5},  {10, 70, 1}, {11, 74, 1},  // Bb
    {12, 73, 2},   {14, 76, 1},     {15, 73, 1},               // A
};

struct Song {
    MidiTrackWriter conductor, drums, bass, pad, lead, arp;

    void drum(double beat, int which, int velocity) { drums.note(beat, 0.25, which, velocity); }

    void pad_chord(double beat, const Chord& c, double length, int velocity) {
        for (int p : c.pad) pad.note(beat, length, p, velocity);
    }

    // Eighth notes: root, root, octave, root, repeated over one bar.
    void bass_eighths(double beat, const Chord& c, int velocity) {
        const int pattern[8] = {0, 0, 12, 0, 0, 12, 0, 12};
        for (int i = 0; i < 8; i++) bass.note(beat + 0.5 * i, 0.4, c.bass + pattern[i], velocity);
    }

    // Sixteenth notes with an octave on every fourth step.
    void bass_sixteenths(double beat, const Chord& c, int velocity) {
        for (int i = 0; i < 16; i++)
            bass.note(beat + 0.25 * i, 0.2, c.bass + (i % 4 == 2 ? 12 : 0),
                      velocity - (i % 2 == 1 ? 12 : 0));
    }

    // Half-time bass: root held, a push before the third beat, the octave.
    void bass_halftime(double beat, const Chord& c, int velocity) {
        bass.note(beat, 1.4, c.bass, velocity);
        bass.note(beat + 1.5, 0.45, c.bass, velocity - 15);
        bass.note(beat + 2.5, 0.45, c.bass + 12, velocity - 10);
        bass.note(beat + 3, 0.9, c.bass, velocity - 5);
    }

    // One bar of arpeggio: `step` beats per note, up or up-and-down, over
    // one or two octaves.
    void arp_bar(double beat, const Chord& c, double step, bool updown, int octaves, int velocity) {
        int tones[8];
        int n = 0;
        for (int o = 0; o < octaves; o++)
            for (int t : c.arp) tones[n++] = t + 12 * o;
        int steps = static_cast<int>(4.0 / step + 0.5);
        int cycle = updown ? 2 * n - 2 : n;
        for (int i = 0; i < steps; i++) {
            int k = i % cycle;
            int tone = k < n ? tones[k] : tones[cycle - k];
            int accent = i % 4 == 0 ? 0 : 18;
            arp.note(beat + step * i, step * 0.8, tone, velocity - accent);
        }
    }

    void phrase(double beat, const Phrase* notes, int count, double until, int velocity) {
        for (int i = 0; i < count; i++) {
            const Phrase& p = notes[i];
            if (p.beat >= until) break;
            lead.note(beat + p.beat, p.length * 0.95, p.pitch, velocity + (p.length >= 1.5 ? 8 : 0));
        }
    }

    // Linear control ramp from `from` to `to` over [beat, beat + length),
    // one value per step.
    void ramp(MidiTrackWriter* t, int controller, double beat, double length, int from, int to,
              double step = 0.5) {
        int steps = static_cast<int>(length / step);
        for (int i = 0; i <= steps; i++) {
            double u = steps == 0 ? 1.0 : static_cast<double>(i) / steps;
            t->control(beat + i * step, controller, static_cast<int>(from + (to - from) * u + 0.5));
        }
    }

    // A sine sweep of controller values centred on `centre`.
    void sweep(MidiTrackWriter* t, int controller, double beat, double length, int centre,
               int depth, double period) {
        for (double b = 0; b < length; b += 0.5)
            t->control(beat + b, controller,
                       static_cast<int>(centre + depth * std::sin(2.0 * M_PI * b / period) + 0.5));
    }

    void four_on_the_floor(double beat, int bars, bool claps, bool open_hats, bool sixteenths) {
        for (int b = 0; b < bars * 4; b++) {
            double t = beat + b;
            drum(t, KICK, 118);
            if (claps && b % 2 == 1) {
                drum(t, CLAP, 100);
                drum(t, SNARE, 70);
            }
            if (sixteenths) {
                for (int s = 0; s < 4; s++) drum(t + 0.25 * s, HAT, s == 2 ? 92 : 58);
            } else {
                drum(t + 0.5, HAT, 84);
            }
            if (open_hats && b % 2 == 1) drum(t + 0.5, OPEN_HAT, 70);
        }
    }

    void snare_roll(double beat, double length, int from, int to) {
        int steps = static_cast<int>(length * 4);
        for (int i = 0; i < steps; i++)
            drum(beat + 0.25 * i, SNARE, from + (to - from) * i / steps);
    }

    void intro() {  // beats 0..20
        const Chord* chords[5] = {&Dm, &Bb, &F, &C, &Dm};
        for (int bar = 0; bar < 5; bar++) pad_chord(4 * bar, *chords[bar], 4, 64 + 4 * bar);
        for (int bar = 1; bar < 5; bar++) arp_bar(4 * bar, *chords[bar], 0.5, false, 2, 70 + 6 * bar);
        ramp(&pad, 74, 0, 20, 30, 96);
        ramp(&arp, 74, 4, 16, 20, 80);
        bass.note(16, 3.5, Dm.bass, 90);
        drum(16, KICK, 110);
        drum(17, KICK, 110);
        snare_roll(18, 2, 40, 110);
    }

    void city_a() {  // beats 20..68
        const Chord* chords[4] = {&Dm, &Bb, &F, &C};
        drum(20, CRASH, 110);
        for (int bar = 0; bar < 12; bar++) {
            double b = 20 + 4 * bar;
            const Chord& c = *chords[bar % 4];
            pad_chord(b, c, 4, 70);
            bass_eighths(b, c, 100);
            arp_bar(b, c, 0.25, true, 2, 96);
        }
        four_on_the_floor(20, 4, false, false, false);
        four_on_the_floor(36, 8, true, false, false);
        sweep(&arp, 74, 20, 48, 70, 30, 16);
        ramp(&pad, 74, 20, 4, 96, 80);
        lead.control(52, 1, 20);
        phrase(52, theme, 15, 16, 92);
    }

    void present() {  // beats 68..108, the breakdown
        const Chord* chords[10] = {&Dm, &Bb, &F, &C, &Dm, &Bb, &F, &C, &Bb, &C};
        for (int bar = 0; bar < 10; bar++) {
            double b = 68 + 4 * bar;
            pad_chord(b, *chords[bar], 4, 82);
            bass.note(b, 3.8, chords[bar]->bass, 84);
            if (b >= 92) arp_bar(b, *chords[bar], 0.5, true, 2, 78);
        }
        ramp(&pad, 74, 68, 16, 40, 110);
        ramp(&arp, 74, 92, 16, 40, 90);
        lead.control(68, 1, 50);
        phrase(68, theme, 28, 32, 96);
        lead.note(100, 7.5, 74, 96);
        for (int b = 88; b < 104; b++)
            for (int s = 0; s < 4; s++) drum(b + 0.25 * s, HAT, s == 0 ? 60 : 40);
        drum(100, KICK, 100);
        snare_roll(104, 4, 30, 120);
    }

    void city_b() {  // beats 108..148
        const Chord* chords[10] = {&Dm, &Bb, &F, &C, &Dm, &Bb, &F, &C, &Dm, &Bb};
        drum(108, CRASH, 120);
        for (int bar = 0; bar < 10; bar++) {
            double b = 108 + 4 * bar;
            pad_chord(b, *chords[bar], 4, 74);
            bass_eighths(b, *chords[bar], 104);
            arp_bar(b, *chords[bar], 0.25, true, 2, 100);
        }
        four_on_the_floor(108, 10, true, true, false);
        sweep(&arp, 74, 108, 40, 84, 30, 8);
        ramp(&pad, 74, 108, 2, 110, 90);
        lead.control(108, 1, 30);
        phrase(108, theme, 28, 32, 100);
        lead.note(140, 3.5, 74, 100);
        lead.note(144, 1, 77, 96);
        lead.note(145, 1, 76, 96);
        lead.note(146, 2, 72, 96);
        snare_roll(146, 2, 60, 110);
    }

    void greetings() {  // beats 148..204, half time
        const Chord* chords[14] = {&Gm, &Dm, &Bb, &A, &Gm, &Dm, &Bb, &A, &Gm, &Dm, &Bb, &A, &Gm, &A};
        drum(148, CRASH, 100);
        for (int bar = 0; bar < 14; bar++) {
            double b = 148 + 4 * bar;
            pad_chord(b, *chords[bar], 4, 72);
            bass_halftime(b, *chords[bar], 100);
            arp_bar(b, *chords[bar], 0.5, false, 2, 82);
            drum(b, KICK, 118);
            drum(b + 2.5, KICK, 104);
            drum(b + 2, SNARE, 112);
            drum(b + 2, CLAP, 90);
            for (int e = 0; e < 8; e++) drum(b + 0.5 * e, HAT, e % 2 ? 80 : 50);
        }
        ramp(&pad, 74, 148, 8, 60, 100);
        sweep(&arp, 74, 148, 56, 64, 24, 16);
        lead.control(164, 1, 40);
        phrase(164, greeting, 15, 16, 94);
        phrase(180, greeting, 15, 16, 98);
        lead.note(196, 3.8, 74, 96);
        lead.note(200, 2, 73, 96);
        lead.note(202, 2, 76, 100);
        snare_roll(200, 4, 40, 115);
    }

    void bots() {  // beats 204..252, the most intense part
        const Chord* chords[4] = {&Dm, &C, &Bb, &A};
        drum(204, CRASH, 124);
        for (int bar = 0; bar < 12; bar++) {
            double b = 204 + 4 * bar;
            const Chord& c = *chords[bar % 4];
            pad_chord(b, c, 4, 60);
            bass_sixteenths(b, c, 108);
            arp_bar(b, c, 0.25, true, 2, 104);
            // Lead stabs on the chord's top tones in a dotted rhythm.
            const double stabs[4] = {0, 0.75, 1.5, 3};
            for (int s = 0; s < 4; s++) {
                if (bar < 4 && s == 3) continue;
                lead.note(b + stabs[s], 0.4, c.arp[3] + (s == 2 ? 2 : 0), 90);
            }
        }
        four_on_the_floor(204, 11, true, true, true);
        four_on_the_floor(248, 1, true, false, true);
        snare_roll(248, 4, 60, 124);
        sweep(&arp, 74, 204, 48, 90, 34, 8);
        ramp(&pad, 74, 204, 2, 90, 76);
        lead.control(204, 1, 0);
    }

    void credits() {  // beats 252..288
        const Chord* chords[9] = {&Dm, &Bb, &F, &C, &Dm, &Bb, &F, &C, &Dm};
        drum(252, CRASH, 110);
        for (int bar = 0; bar < 9; bar++) {
            double b = 252 + 4 * bar;
            pad_chord(b, *chords[bar], 4, 80);
            bass.note(b, 1.9, chords[bar]->bass, 92);
            bass.note(b + 2, 1.9, chords[bar]->bass + (bar % 2 ? 7 : 12), 86);
            arp_bar(b, *chords[bar], 0.5, true, 1, 76);
            drum(b, KICK, 110);
            drum(b + 2, KICK, 104);
            for (int e = 0; e < 8; e++) drum(b + 0.5 * e, HAT, e % 2 ? 70 : 40);
            if (bar % 2 == 1) drum(b + 3, CLAP, 80);
        }
        ramp(&pad, 74, 252, 8, 76, 104);
        ramp(&arp, 74, 252, 36, 80, 40);
        lead.control(252, 1, 60);
        phrase(252, theme, 28, 32, 94);
        lead.note(284, 3.8, 74, 92);
    }

    void ending() {  // beats 288..292: the final chord
        drum(288, CRASH, 120);
        drum(288, KICK, 124);
        pad_chord(288, Dm, 4, 90);
        pad.note(288, 4, 50, 80);
        bass.note(288, 4, Dm.bass, 100);
        lead.note(288, 4, 74, 90);
        ramp(&pad, 74, 288, 4, 100, 50);
    }

    void setup() {
        conductor.name = "Das Zentrolu";
        conductor.meta(0, 0x51, {0x07, 0x0a, 0xe2});   // 461538 us per quarter: 130 bpm
        conductor.meta(0, 0x58, {4, 2, 24, 8});         // 4/4
        conductor.meta(0, 0x59, {0xff, 1});             // one flat, minor: D minor
        struct { MidiTrackWriter* t; const char* name; int channel, volume, pan; } setup[] = {
            {&drums, "Drums", 9, 112, 64}, {&bass, "Bass", 0, 104, 64}, {&pad, "Pad", 1, 92, 64},
            {&lead, "Lead", 2, 100, 56},   {&arp, "Arp", 3, 84, 74}};
        for (auto& s : setup) {
            s.t->name = s.name;
            s.t->channel = s.channel;
            s.t->control(0, 7, s.volume);
            s.t->control(0, 10, s.pan);
        }
    }
};

// The click track of the header: tempo and metre as the soundtrack, one
// click per beat.
std::vector<MidiTrackWriter> click_track(int beats) {
    const int CLICK_LOWEST_PITCH = 84;  // C6, about 1047 Hz
    MidiTrackWriter conductor, click;
    conductor.name = "Click track";
    conductor.meta(0, 0x51, {0x07, 0x0a, 0xe2});  // 130 bpm, as the soundtrack
    conductor.meta(0, 0x58, {4, 2, 24, 8});
    click.name = "Click";
    click.channel = 0;
    click.control(0, 7, 110);
    click.control(0, 10, 64);
    for (int b = 0; b < beats; b++) click.note(b, 0.1, CLICK_LOWEST_PITCH + 3 * (b % 8), 120);
    return {conductor, click};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "--click-track")) {
        char* end = nullptr;
        long beats = strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || beats < 1 || beats > 10000) {
            fprintf(stderr, "compose: the click track's length must be 1 to 10000 beats, not \"%s\"\n", argv[2]);
            return 2;
        }
        std::vector<MidiTrackWriter> tracks = click_track(static_cast<int>(beats));
        if (!write_midi_file(argv[3], tracks)) {
            fprintf(stderr, "compose: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: compose OUTPUT.mid\n       compose --click-track BEATS OUTPUT.mid\n");
        return 2;
    }
    Song song;
    song.setup();
    song.intro();
    song.city_a();
    song.present();
    song.city_b();
    song.greetings();
    song.bots();
    song.credits();
    song.ending();
    std::vector<MidiTrackWriter> tracks = {song.conductor, song.drums, song.bass,
                                           song.pad,       song.lead,  song.arp};
    if (!write_midi_file(argv[1], tracks)) {
        fprintf(stderr, "compose: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
