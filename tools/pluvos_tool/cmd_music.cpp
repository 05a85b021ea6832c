// pluvos-tool music FILE: loads a music description (or a bare .ogg/.mp3
// stream) exactly as the demo does and prints the stream's length, the
// tempo, and per MIDI track its modulators with their parameters in beats.
#include <cstdio>
#include <cstdlib>

#include "tools/pluvos_tool/commands.h"
#include "util/music/music.h"

namespace {

const char* slope_name(int slope) {
    switch (slope) {
        case SLOPE_LINEAR: return "linear";
        case SLOPE_EXP: return "exp";
        case SLOPE_EXP_INV: return "exp_inv";
        default: return "?";
    }
}

// The runtime type picks the branch, and each branch leaves its line open so that the shared
// intensity at the end completes it. A modulator of another type prints just that ending.
void print_modulator(const Modulator& m) {
    if (const LFO* lfo = dynamic_cast<const LFO*>(&m)) {
        printf("    LFO %s, period %g beats, controller %i", lfo->wave == LFO_SINE ? "sine" : "saw",
               lfo->period, lfo->controller);
        // The three range vectors are parallel, and the length of range_period governs the loop,
        // so range_min and range_max must be at least as long. Two ranges print as ", ranges 0-63:
        // 4 beats, 64-127: 2 beats".
        for (size_t i = 0; i < lfo->range_period.size(); i++)
            printf("%s%i-%i: %g beats", i == 0 ? ", ranges " : ", ", lfo->range_min[i],
                   lfo->range_max[i], lfo->range_period[i]);
    } else if (const ADSR* env = dynamic_cast<const ADSR*>(&m)) {
        printf("    envelope attack %g beats %s, decay %g beats %s, sustain %g, release %g beats %s",
               env->attack, slope_name(env->attack_slope), env->decay, slope_name(env->decay_slope),
               env->sustain, env->release, slope_name(env->release_slope));
    } else if (const Arp* arp = dynamic_cast<const Arp*>(&m)) {
        // The order must match the numeric values of pattern, which indexes this table; a value
        // outside 0 to 2 prints "?".
        static const char* const patterns[3] = {"updown", "up", "down"};
        printf("    arpeggiator %s, %i octaves, period %g beats",
               arp->pattern >= 0 && arp->pattern < 3 ? patterns[arp->pattern] : "?", arp->octaves,
               arp->period);
    }
    printf(", intensity %g\n", m.intensity);
}

}  // namespace

int tool_music(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pluvos-tool music FILE\n");
        return 2;
    }
    // The stream is only decoded, never played: no sound device is needed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Built only after the driver variable is set, because SDL reads it when its audio starts.
    Music music(argv[1]);
    double seconds = static_cast<double>(music.stream->pcm.frames) / AUDIO_RATE;
    printf("stream: %.3f s (%lld frames at %i Hz)\n", seconds,
           static_cast<long long>(music.stream->pcm.frames), static_cast<int>(AUDIO_RATE));
    // Beats are minutes times tempo: 90 s at 120 bpm gives 90 / 60 * 120 = 180.
    printf("tempo: %.2f bpm%s, %.2f beats in all\n", music.bpm,
           music.midi != nullptr ? "" : " (no MIDI file)", seconds / 60.0 * music.bpm);
    // A bare stream ends here with success, before the null midi would be dereferenced below.
    if (music.midi == nullptr) return 0;
    printf("tracks: %zu\n", music.midi->tracks.size());
    for (const MidiTrack& t : music.midi->tracks) {
        printf("  \"%s\": %zu modulator%s\n", t.name.c_str(), t.modulators.size(),
               t.modulators.size() == 1 ? "" : "s");
        for (const auto& m : t.modulators) print_modulator(*m);
    }
    return 0;
}
