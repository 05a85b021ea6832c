// Offline rendering: single frames at given beats (shots) and whole ranges of
// the timeline (capture), driven by the music's virtual clock instead of the
// sound device, so they run at any speed and give the same pictures on every
// run of the same build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
};

// Where the frames of a capture go: an ffmpeg process that encodes them with
// the sound into `file`, or a numbered PNG sequence beside it,
// "STEM_000000.png" on, with the sound in "STEM.wav" (STEM: `file` without
// its extension). Opened by capture_writer_open, finished by
// capture_writer_close; any write failure is fatal.
struct CaptureWriter {
    bool use_ffmpeg = false;
    std::string file;
    std::string stem;
    int width = 0;           // frame size in pixels
    int height = 0;
    int frames_written = 0;
    int ffmpeg_pid = -1;     // with ffmpeg: its process and the pipe of raw frames
    FILE* ffmpeg_video = nullptr;
};

// The sound that goes with `frames` frames at `fps` from frame `first_frame`
// (frame n shows the music at n / fps seconds): interleaved stereo floats at
// AUDIO_RATE from the decoded music, silence past its end.
std::vector<float> capture_sound(const Demo& demo, int64_t first_frame, int frames, int fps);

// Opens a writer of width x height RGB frames at `fps` with `audio`
// (interleaved stereo floats at AUDIO_RATE, starting with the first frame):
// starts ffmpeg, or writes the WAV file.
void capture_writer_open(CaptureWriter* writer, const std::string& file, bool use_ffmpeg, int fps,
                         int width, int height, const std::vector<float>& audio);
// Hands over one frame: width * height * 3 bytes, top row first.
void capture_writer_put(CaptureWriter* writer, const unsigned char* rgb);
// Waits for ffmpeg to finish the file (nothing to do for PNGs).
void capture_writer_close(CaptureWriter* writer);

// Seeds the random generator with OFFLINE_RANDOM_SEED and runs the music on
// its virtual clock: how shots and captures begin.
void offline_begin(Demo* demo);

// One frame of a capture: renders the frame at `seconds` of music into the
// back buffer, reads the window into `rgb`, hands it to the writer and swaps.
void capture_frame(Demo* demo, double seconds, CaptureWriter* writer, std::vector<unsigned char>* rgb);

// Seconds of music at which the clock shows `beat`.
double seconds_at_beat(const Demo& demo, double beat);

// Renders the frame at each requested beat (in any order given) after full
// loading and writes the window's picture, letterbox bars included, as PNG.
// A file that cannot be written is a fatal error.
void render_shots(Demo* demo, const std::vector<ShotRequest>& shots);

// Renders every frame from `from` to `to` (beats) at `fps` and hands them with
// the matching span of music to ffmpeg, or writes a numbered PNG sequence and
// a WAV file when ffmpeg is not installed. One progress line on stderr.
void render_capture(Demo* demo, const CaptureRequest& request);

// Reads the window's picture (the back buffer just drawn) as RGB, top row
// first.
void read_window_rgb(int width, int height, std::vector<unsigned char>* rgb);
