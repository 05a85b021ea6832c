// Command-line parsing and its application through the setup dialog model.
#include "main/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Succeeds only when the whole text is one decimal number within min..max, so "16x" and an empty
// text fail. `out` keeps its value on failure, which leaves the caller's default in place.
bool parse_int(const char* text, int min, int max, int* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || *end || v < min || v > max) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parse_beat(const char* text, float* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    double v = strtod(text, &end);
    // strtod also reads "inf" and "nan", which the finite test refuses. Fractions, exponents and
    // negative beats pass within a million either way, so "1e3" is beat 1000.
    if (errno || *end || !std::isfinite(v) || v < -1e6 || v > 1e6) return false;
    *out = static_cast<float>(v);
    return true;
}

// "K:L" with 0 <= K < L.
bool parse_frame_range(const char* text, long long* first, long long* end) {
    // Splits at the first colon. A second one stays in the right half, where strtoll stops at it
    // and the range is refused.
    const char* colon = strchr(text, ':');
    if (!colon) return false;
    const std::string before(text, colon - text);
    auto parse = [](const char* t, long long* out) {
        // Refuses an empty half, as in ":600", and a leading sign. strtoll skips leading spaces,
        // so a minus sign behind a space gets past this test and is left to v < 0 below.
        if (!*t || *t == '-' || *t == '+') return false;
        char* stop = nullptr;
        errno = 0;
        long long v = strtoll(t, &stop, 10);
        if (errno || *stop || v < 0 || v > 1000000000LL) return false;
        *out = v;
        return true;
    };
    // The order matters: the && chain compares the two numbers only after both have been parsed
    // and stored. `first` can already be written when the second half fails. "0:600" gives frames
    // 0 to 599, and "600:1200" goes on from there.
    return parse(before.c_str(), first) && parse(colon + 1, end) && *first < *end;
}

// Only checks the form, with both sides from 1 to 16384. The numbers themselves are dropped,
// because the caller keeps the text. "800x600x2" fails, since the second half does not end after
// its number.
bool parse_resolution(const char* text) {
    const char* x = strchr(text, 'x');
    if (!x) return false;
    int w = 0, h = 0;
    std::string before(text, x - text);
    return parse_int(before.c_str(), 1, 16384, &w) && parse_int(x + 1, 1, 16384, &h);
}

}  // namespace

void print_usage(FILE* out) {
    // The text is the format string itself, so a percent sign added to it must be doubled. The
    // options are listed by hand: a change in parse_command_line needs the matching change here.
    fprintf(out,
            "usage: pluvos [options]\n"
            "\n"
            "Without setup options the setup dialog is shown; any setup option skips it\n"
            "and the options not given keep the dialog's initial selections.\n"
            "\n"
            "setup:\n"
            "  --resolution WxH             window or screen size in pixels\n"
            "  --aa none|2x|4x|8x|16x       multisample anti-aliasing\n"
            "  --aspect 4:3|16:9|16:10      picture aspect ratio (letterboxed)\n"
            "  --fullscreen, --windowed     fullscreen mode or a resizable window\n"
            "  --vsync, --no-vsync          wait for the vertical retrace\n"
            "  --batch                      no dialog, all initial selections\n"
            "data:\n"
            "  --loose                      read loose files under data/ instead of data.ztl\n"
            "  --pack                       read loose files, write data.ztl, then run\n"
            "  --pack-only                  write data.ztl and exit\n"
            "  --watch                      with --loose: reload what F5 reloads by itself when a\n"
            "                               file under data/ is saved (a burst of saves reloads once)\n"
            "output:\n"
            "  --shot BEAT=FILE.png         render the frame at BEAT into FILE.png (repeatable)\n"
            "  --capture FILE               render every frame offline into a video (or PNGs + WAV)\n"
            "  --fps N                      capture frame rate (default 60)\n"
            "  --from BEAT                  start at BEAT (capture, or a real-time run)\n"
            "  --to BEAT                    end a capture at BEAT\n"
            "  --frames K:L                 capture frames K to L-1 of the show at --fps (not with\n"
            "                               --from/--to): adjacent ranges join without a gap\n"
            "  --video-only                 capture the picture without sound\n"
            "  --sound-only                 write only the capture's sound, as a float WAV file\n"
            "  --lossless                   encode the capture's video without loss (large files)\n"
            "  --print-frames               print the capture's first frame and frame count, then exit\n"
            "  --probe N                    draw N frames spread evenly over the capture's range\n"
            "                               unseen and print each one's cost in ms, then exit\n"
            "  --frame-costs FILE           write each captured frame's cost (\"FRAME MS\") to FILE\n"
            "  --supersample N              draw shots and captures N times larger (2 to 4) and\n"
            "                               shrink them: anti-aliasing at N x N times the drawing\n"
            "  --audio-offset MS            shift the picture clock against the sound\n"
            "  --loop A:B                   repeat the beats from A to B until Esc (real-time run)\n"
            "  --frame-times FILE           write each frame's beat, time and scenes (real-time run)\n"
            "  --startup-times FILE         write when each start-up step ended (window, data,\n"
            "                               programs, music, scenes, warm-up, first frame)\n"
            "  --clock-times FILE           write the music clock's beat when each frame's drawing\n"
            "                               began, and when (real-time run)\n"
            "other:\n"
            "  --help                       this text\n"
            "  --version                    the program's version\n"
            "\n"
            "keys in a real-time run:\n"
            "  Esc                          end the run\n"
            "  Space                        pause or resume picture and sound\n"
            "  Left, Right                  one bar (4 beats) back or forward\n"
            "  Page Up, Page Down           start of the previous or next scene\n"
            "  Home                         beat 0\n"
            "  F1                           overlay: beat, scenes, frame rate and time\n"
            "  F5                           reload every loose file changed since it was read\n"
            "                               (--loose runs): shader programs, images, models (their\n"
            "                               scenes are set up again at the same beat) and the\n"
            "                               music's timing and modulators; a file that fails keeps\n"
            "                               its previous version, with a message on standard\n"
            "                               error and the overlay, and the run goes on\n");
}

// Works in two stages: the loop stores each option, then the checks after it refuse combinations
// that do not fit, so the order of the options does not matter. The first problem ends the parse
// with a message in `error`, and `out` may then be partly filled. A repeated option replaces its
// earlier value, except --shot, which adds to a list.
bool parse_command_line(int argc, char** argv, CommandLine* out, std::string* error) {
    *out = CommandLine();
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Options with a value take it from the next argument.
        auto value = [&](const char** v) {
            // Takes the next argument whatever it looks like, so that "--audio-offset -50" works.
            // Moving i along keeps the loop from reading the value as an option.
            if (i + 1 >= argc) {
                *error = std::string("missing value for ") + arg;
                return false;
            }
            *v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (!strcmp(arg, "--resolution")) {
            if (!value(&v)) return false;
            if (!parse_resolution(v)) {
                *error = std::string("malformed resolution '") + v + "' (expected WxH)";
                return false;
            }
            // Kept as text, since apply_command_line picks the dialog's entry by its text.
            out->resolution = v;
            out->setup_given = true;
        } else if (!strcmp(arg, "--aa")) {
            if (!value(&v)) return false;
            if (!strcmp(v, "none")) {
                // An empty text means that --aa was not given, so the choice of no anti-aliasing
                // needs a word of its own. It is spelled as the text to select in the dialog, not
                // as typed.
                out->aa = "None";
            } else if (!strcmp(v, "2x") || !strcmp(v, "4x") || !strcmp(v, "8x") ||
                       !strcmp(v, "16x")) {
                out->aa = v;
            } else {
                *error = std::string("unknown anti-aliasing '") + v + "'";
                return false;
            }
            out->setup_given = true;
        } else if (!strcmp(arg, "--aspect")) {
            if (!value(&v)) return false;
            // strcmp gives 0 on a match, so the condition holds only when the value differs from
            // all three ratios.
            if (strcmp(v, "4:3") && strcmp(v, "16:9") && strcmp(v, "16:10")) {
                *error = std::string("unknown aspect ratio '") + v + "'";
                return false;
            }
            out->aspect = v;
            out->setup_given = true;
        } else if (!strcmp(arg, "--fullscreen") || !strcmp(arg, "--windowed")) {
            // --windowed stores 0, which still counts as given: apply_command_line leaves the
            // dialog's selection alone only for a negative value. --vsync and --no-vsync work
            // alike.
            out->fullscreen = !strcmp(arg, "--fullscreen");
            out->setup_given = true;
        } else if (!strcmp(arg, "--vsync") || !strcmp(arg, "--no-vsync")) {
            out->vsync = !strcmp(arg, "--vsync");
            out->setup_given = true;
        } else if (!strcmp(arg, "--batch")) {
            // Chooses nothing itself. Marking setup as given is enough for
            // command_line_skips_dialog, and the dialog's selections stay as they are.
            out->setup_given = true;
        } else if (!strcmp(arg, "--loose")) {
            // --loose, --pack and --pack-only share one field, so the last of them on the command
            // line counts.
            out->data = DATA_OPTION_LOOSE;
        } else if (!strcmp(arg, "--watch")) {
            out->watch = true;
        } else if (!strcmp(arg, "--pack")) {
            out->data = DATA_OPTION_PACK;
        } else if (!strcmp(arg, "--pack-only")) {
            out->data = DATA_OPTION_PACK_ONLY;
        } else if (!strcmp(arg, "--shot")) {
            if (!value(&v)) return false;
            // Splits at the first equals sign, so the file name may contain more of them.
            // "32.5=a.png" asks for beat 32.5 in a.png, while a missing sign, an empty name or a
            // bad beat is refused.
            const char* eq = strchr(v, '=');
            ShotRequest shot;
            if (!eq || !eq[1] || !parse_beat(std::string(v, eq - v).c_str(), &shot.beat)) {
                *error = std::string("malformed shot '") + v + "' (expected BEAT=FILE.png)";
                return false;
            }
            shot.file = eq + 1;
            out->shots.push_back(shot);
        } else if (!strcmp(arg, "--capture")) {
            if (!value(&v)) return false;
            // An empty name must stop here, because an empty `capture` is how
            // command_line_captures sees that no capture was asked for.
            if (!*v) {
                *error = "empty capture file name";
                return false;
            }
            out->capture = v;
        } else if (!strcmp(arg, "--fps")) {
            if (!value(&v)) return false;
            if (!parse_int(v, 1, 1000, &out->fps)) {
                *error = std::string("malformed frame rate '") + v + "'";
                return false;
            }
        } else if (!strcmp(arg, "--from")) {
            if (!value(&v)) return false;
            if (!parse_beat(v, &out->from_beat)) {
                *error = std::string("malformed beat '") + v + "'";
                return false;
            }
            // A separate flag, since no beat value could mark the option as absent: 0 and negative
            // beats are valid.
            out->from_given = true;
        } else if (!strcmp(arg, "--to")) {
            if (!value(&v)) return false;
            if (!parse_beat(v, &out->to_beat)) {
                *error = std::string("malformed beat '") + v + "'";
                return false;
            }
            out->to_given = true;
        } else if (!strcmp(arg, "--frames")) {
            if (!value(&v)) return false;
            if (!parse_frame_range(v, &out->first_frame, &out->end_frame)) {
                *error = std::string("malformed frame range '") + v + "' (expected K:L with 0 <= K < L)";
                return false;
            }
            out->frames_given = true;
        } else if (!strcmp(arg, "--video-only")) {
            out->video_only = true;
        } else if (!strcmp(arg, "--sound-only")) {
            out->sound_only = true;
        } else if (!strcmp(arg, "--lossless")) {
            out->lossless = true;
        } else if (!strcmp(arg, "--print-frames")) {
            out->print_frames = true;
        } else if (!strcmp(arg, "--probe")) {
            if (!value(&v)) return false;
            // The count starts at 1 because 0 in probe_frames stands for no probe.
            if (!parse_int(v, 1, 1000000, &out->probe_frames)) {
                *error = std::string("malformed probe frame count '") + v + "' (expected 1 or more)";
                return false;
            }
        } else if (!strcmp(arg, "--frame-costs")) {
            if (!value(&v)) return false;
            // Empty means not given for this name too, so storing it would drop the request
            // silently. The three file names further down are guarded in the same way.
            if (!*v) {
                *error = "empty frame-costs file name";
                return false;
            }
            out->frame_costs = v;
        } else if (!strcmp(arg, "--supersample")) {
            if (!value(&v)) return false;
            // A factor of 1 is accepted as well. It counts as no supersampling, so the check after
            // the loop lets it pass without a shot or capture.
            if (!parse_int(v, 1, 4, &out->supersample)) {
                *error = std::string("malformed supersampling factor '") + v + "' (expected 1 to 4)";
                return false;
            }
        } else if (!strcmp(arg, "--audio-offset")) {
            if (!value(&v)) return false;
            if (!parse_int(v, -10000, 10000, &out->audio_offset_ms)) {
                *error = std::string("malformed audio offset '") + v + "'";
                return false;
            }
        } else if (!strcmp(arg, "--loop")) {
            if (!value(&v)) return false;
            if (!parse_loop_range(v, &out->loop)) {
                *error = std::string("malformed loop '") + v + "' (expected A:B with 0 <= A < B)";
                return false;
            }
        } else if (!strcmp(arg, "--frame-times")) {
            if (!value(&v)) return false;
            if (!*v) {
                *error = "empty frame-times file name";
                return false;
            }
            out->frame_times = v;
        } else if (!strcmp(arg, "--startup-times")) {
            if (!value(&v)) return false;
            if (!*v) {
                *error = "empty start-up times file name";
                return false;
            }
            out->startup_times = v;
        } else if (!strcmp(arg, "--clock-times")) {
            if (!value(&v)) return false;
            if (!*v) {
                *error = "empty clock-times file name";
                return false;
            }
            out->clock_times = v;
        } else if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            // The parse goes on after --help and --version, so a later unknown option still makes
            // the whole call fail.
            out->help = true;
        } else if (!strcmp(arg, "--version")) {
            out->version = true;
        } else {
            *error = std::string("unknown option '") + arg + "'";
            return false;
        }
    }
    // Worked out after the loop, when all options are known; the checks below share the result.
    const bool captures = command_line_captures(*out);
    // --from has no such check, because a real-time run can start at a beat too.
    if (out->to_given && !captures) {
        *error = "--to only applies to --capture";
        return false;
    }
    if ((out->frames_given || out->video_only || out->sound_only || out->lossless) && !captures) {
        *error = "--frames, --video-only, --sound-only and --lossless only apply to --capture";
        return false;
    }
    if (out->supersample > 1 && !captures && out->shots.empty()) {
        *error = "--supersample only applies to --shot and --capture";
        return false;
    }
    // Both ways of giving the range would compete: --frames counts frames, the other two count
    // beats.
    if (out->frames_given && (out->from_given || out->to_given)) {
        *error = "--frames cannot be combined with --from or --to";
        return false;
    }
    if (out->video_only && out->sound_only) {
        *error = "--video-only and --sound-only cannot be combined";
        return false;
    }
    // Stricter than the check above, which --print-frames or --probe also satisfies. "--sound-only
    // --probe 10" gets past that one and stops here, as there is no file to write the sound to.
    if (out->sound_only && out->capture.empty()) {
        *error = "--sound-only needs --capture FILE.wav";
        return false;
    }
    // Watching reloads loose files while the show runs, so packed data, captures and shots are all
    // refused. --pack fails here too, although it reads loose files, because it stores a different
    // value in `data`.
    if (out->watch && (out->data != DATA_OPTION_LOOSE || captures || !out->shots.empty())) {
        *error = "--watch needs --loose and a real-time run";
        return false;
    }
    if (out->loop.on && (captures || !out->shots.empty())) {
        *error = "--loop only applies to a real-time run";
        return false;
    }
    // --pack-only is refused along with captures and shots, since it exits without drawing the
    // frames these files would record. --startup-times has no such limit.
    if ((!out->frame_times.empty() || !out->clock_times.empty()) &&
        (captures || !out->shots.empty() || out->data == DATA_OPTION_PACK_ONLY)) {
        *error = "--frame-times and --clock-times only apply to a real-time run";
        return false;
    }
    // All three options count as captures for the checks above, so the clash between them needs
    // its own test. --capture together with --print-frames is allowed.
    if (out->probe_frames > 0 && (!out->capture.empty() || out->print_frames)) {
        *error = "--probe cannot be combined with --capture or --print-frames";
        return false;
    }
    // Costs are written per captured frame, so a capture file must be named and the picture must
    // be drawn. --probe prints its own costs and does not satisfy this.
    if (!out->frame_costs.empty() && (out->capture.empty() || out->sound_only)) {
        *error = "--frame-costs only applies to a --capture with video";
        return false;
    }
    // Comes last, so a more specific message above wins when several rules are broken at once.
    if (captures && !out->shots.empty()) {
        *error = "--shot and --capture cannot be combined";
        return false;
    }
    return true;
}

// Tells whether the run works on a capture's range of frames, even when no video is written:
// --print-frames only counts them and --probe draws a sample. These two therefore accept --from,
// --to, --frames and --fps without a capture file.
bool command_line_captures(const CommandLine& cl) {
    return !cl.capture.empty() || cl.print_frames || cl.probe_frames > 0;
}

// Besides the setup options, runs that do their work without a viewer skip the dialog: packing
// only, shots and captures. --loose, --pack or --loop alone still shows it.
bool command_line_skips_dialog(const CommandLine& cl) {
    return cl.setup_given || cl.data == DATA_OPTION_PACK_ONLY || !cl.shots.empty() ||
           command_line_captures(cl);
}

// Replays the given options on the dialog model as if the user had made the choices: each block
// first stores the selection, then sends the command for that control, which also receives
// `settings`. The command must come second, so that it finds the new selection. Options not given,
// seen as an empty text or a negative number, send nothing. The dialog's lists must be filled
// before the call, because the texts are looked up in them.
void apply_command_line(const CommandLine& cl, SetupDialog* dialog, VideoSettings* settings) {
    if (!cl.resolution.empty()) {
        dialog->resolution_selected = setup_dialog_select_text(&dialog->resolutions, cl.resolution);
        setup_dialog_command(dialog, settings, SETUP_ID_RESOLUTION, SETUP_NOTIFY_SELECTION_ACCEPTED);
    }
    if (!cl.aa.empty()) {
        dialog->aa_selected = setup_dialog_select_text(&dialog->aa_modes, cl.aa);
        setup_dialog_command(dialog, settings, SETUP_ID_AA, SETUP_NOTIFY_SELECTION_ACCEPTED);
    }
    if (!cl.aspect.empty()) {
        dialog->aspect_selected = setup_dialog_select_text(&dialog->aspects, cl.aspect);
        setup_dialog_command(dialog, settings, SETUP_ID_ASPECT, SETUP_NOTIFY_SELECTION_ACCEPTED);
    }
    if (cl.fullscreen >= 0) {
        dialog->fullscreen_checked = cl.fullscreen == 1;
        // Checkboxes pass 0 as the notification, where the three lists above pass the
        // accepted-selection code.
        setup_dialog_command(dialog, settings, SETUP_ID_FULLSCREEN, 0);
    }
    if (cl.vsync >= 0) {
        dialog->vsync_checked = cl.vsync == 1;
        setup_dialog_command(dialog, settings, SETUP_ID_VSYNC, 0);
    }
}
