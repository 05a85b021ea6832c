// Offline rendering: single frames at given beats (shots) and whole ranges of
// the timeline (capture), driven by the music's virtual clock instead of the
// sound device, so they run at any speed and give the same pictures on every
// run of the same build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/capture_writer.h"

class Demo;

// The random seed of offline runs (a real-time run seeds from the clock).
enum { OFFLINE_RANDOM_SEED = 1 };

struct ShotRequest {
    float beat;
    std::string file;  // PNG file to write
};

struct CaptureRequest {
    std::string file;  // .mp4 (or any container ffmpeg knows); else PNGs + WAV beside it
    int fps = 60;
    bool from_given = false;
    float from_beat = 0.0f;
    bool to_given = false;  // default: the end of the music
    float to_beat = 0.0f;
    // Frames first_frame .. end_frame - 1 of the show's frame grid at `fps`
    // instead of a span of beats: adjacent ranges share no frame and miss
    // none, so a capture can be made in segments and joined.
    bool frames_given = false;
    int64_t first_frame = 0;
    int64_t end_frame = 0;
    bool video_only = false;    // no sound in the file
    bool sound_only = false;    // only the sound, as a 32-bit float WAV file
    bool lossless = false;      // H.264 without loss, for exact comparisons
    bool print_frames = false;  // print the first frame and the count, capture nothing
    // The window is this many times the video's size in each direction;
    // every frame is shrunk to the video's size by averaging (anti-aliasing).
    int supersample = 1;
    // A cost probe: about this many frames spread evenly over the range are
    // drawn unseen and timed (0: a capture). See render_cost_probe.
    int probe_frames = 0;
    // A file that gets one line per captured frame, "FRAME MILLISECONDS"
    // (the frame's drawing, read-back and hand-over), or "" for none.
    std::string frame_costs;
};

// The frames a capture request covers: frame `first` and `count` after it
// (frame n shows the music at n / fps seconds). Fatal when it covers none or
// starts at or after the end of the music.
void capture_frame_range(const Demo& demo, const CaptureRequest& request, int64_t* first, int* count);

// The sound that goes with `frames` frames at `fps` from frame `first_frame`
// (frame n shows the music at n / fps seconds): interleaved stereo floats at
// AUDIO_RATE from the decoded music, silence past its end.
std::vector<float> capture_sound(const Demo& demo, int64_t first_frame, int frames, int fps);

// Seeds the random generator with OFFLINE_RANDOM_SEED and runs the music on
// its virtual clock: how shots and captures begin.
void offline_begin(Demo* demo);

// One frame of a capture: renders the frame at `seconds` of music into the
// back buffer, reads the window into the writer's next buffer, hands it over
// and swaps.
void capture_frame(Demo* demo, double seconds, CaptureWriter* writer);

// Seconds of music at which the clock shows `beat`.
double seconds_at_beat(const Demo& demo, double beat);

// Renders the frame at each requested beat (in any order given) after full
// loading and writes the window's picture, letterbox bars included, as PNG,
// shrunk by `supersample` in each direction (the window being that many
// times the picture's size). A file that cannot be written is a fatal error.
void render_shots(Demo* demo, const std::vector<ShotRequest>& shots, int supersample = 1);

// Renders every frame of the request's range at `fps` and hands them with
// the matching span of music to ffmpeg, or writes a numbered PNG sequence and
// a WAV file when ffmpeg is not installed. One progress line on stderr.
// A sound-only request writes the span of music and draws nothing; a
// print-frames request prints "FIRST COUNT" on standard output.
void render_capture(Demo* demo, const CaptureRequest& request);

// Draws frames first, first + step, ... of the `count` frames from `first`,
// step = ceil(count / request.probe_frames), as a capture would (read back
// and handed to a writer that drops them) and prints "frames FIRST COUNT
// STEP", then one line "cost FRAME MILLISECONDS" per frame drawn, on
// standard output: what the range costs to capture, for cutting it into
// segments of equal cost.
void render_cost_probe(Demo* demo, const CaptureRequest& request, int64_t first, int count);

// Reads the window's picture (the back buffer just drawn) as RGB, top row
// first.
void read_window_rgb(int width, int height, std::vector<unsigned char>* rgb);
// Reads it as the driver keeps it, with no conversion: BGRA, bottom row
// first, width * height * 4 bytes.
void read_window_bgra(int width, int height, unsigned char* bgra);
