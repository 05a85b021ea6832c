// The command line: setup options (the dialog's equivalent), data mode and
// output options. Parsing is separate from applying so both are testable.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "demo/offline.h"
#include "demo/transport.h"
#include "util/setup/setup_dialog.h"

enum DataModeOption { DATA_OPTION_READ, DATA_OPTION_LOOSE, DATA_OPTION_PACK, DATA_OPTION_PACK_ONLY };

struct CommandLine {
    // Setup options; empty strings and -1 mean "not given".
    bool setup_given = false;  // any setup option skips the dialog
    std::string resolution;    // "WxH"
    std::string aa;            // dialog list text: "None", "2x", "4x", "8x", "16x"
    std::string aspect;        // "4:3", "16:9", "16:10"
    int fullscreen = -1;       // 0 windowed, 1 fullscreen
    int vsync = -1;

    DataModeOption data = DATA_OPTION_READ;

    std::vector<ShotRequest> shots;
    std::string capture;       // output file of an offline capture
    int fps = 60;
    bool from_given = false;
    float from_beat = 0.0f;
    bool to_given = false;
    float to_beat = 0.0f;
    bool frames_given = false; // --frames K:L: frames K .. L-1 of the show's grid
    long long first_frame = 0;
    long long end_frame = 0;
    bool video_only = false;   // capture without sound
    bool sound_only = false;   // the capture's sound alone, as a float WAV file
    bool lossless = false;     // capture's video without loss
    bool print_frames = false; // print the capture's first frame and count, then exit
    int supersample = 1;       // shots and captures drawn this many times larger, then shrunk
    int probe_frames = 0;      // --probe N: time N frames spread over the capture's range, 0 for none
    std::string frame_costs;   // --frame-costs FILE: each captured frame's cost, "" for none
    int audio_offset_ms = 0;   // picture clock shift against the sound
    LoopRange loop;            // --loop A:B of a real-time run
    bool watch = false;        // --watch: reload saved loose files by themselves
    std::string frame_times;   // --frame-times FILE of a real-time run, "" for none
    std::string startup_times; // --startup-times FILE: when each start-up step ended, "" for none
    std::string clock_times;   // --clock-times FILE of a real-time run, "" for none

    bool help = false;
    bool version = false;
};

// Whether the run is an offline capture, or only says which frames one
// would cover.
bool command_line_captures(const CommandLine& cl);

// Parses argv. On a malformed or unknown option returns false with a one-line
// reason in `error`.
bool parse_command_line(int argc, char** argv, CommandLine* out, std::string* error);

void print_usage(FILE* out);

// Whether the run must not ask the viewer anything: setup options were given,
// or the run only packs, shoots or captures.
bool command_line_skips_dialog(const CommandLine& cl);

// Applies the given setup options to an initialised dialog model as if the
// viewer had chosen them, then accepts it. The options not given keep the
// dialog's initial selections.
void apply_command_line(const CommandLine& cl, SetupDialog* dialog, VideoSettings* settings);
