// The frame-times file of a real-time run (--frame-times FILE): one line per
// frame with its beat, how long it took, when it was shown and the scenes it
// drew, for finding slow frames and hitches and for comparing the picture's
// timing with a recording of the sound.
//
// Format: a first line starting with '#' names the columns, then per frame
//   BEAT FRAME_MS WALL_SECONDS SCENES
// BEAT: the music's beat the frame showed (6 decimals); FRAME_MS: the time
// from the previous frame's buffer swap to this one's, in milliseconds (the
// first frame: from the start of the run); WALL_SECONDS: the UTC wall clock
// (seconds since 1970, microseconds) right after this frame's swap; SCENES:
// the names of the scenes drawn, comma-separated, "-" when none.
//
// The clock file beside it (--clock-times FILE) has, after its own '#' line,
// one line per frame in the same order:
//   CLOCK_BEAT WALL_SECONDS
// the music clock's beat when the frame's drawing began (the frame shows that
// plus the time it was expected to take until on screen) and the UTC wall
// clock of that reading: the clock alone, for comparing with the sound apart
// from what frames take to draw.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Owned by the Demo that writes it; the file is closed by frame_times_close.
struct FrameTimesLog {
    FILE* file = nullptr;       // null: no log requested
    std::string path;
    double last_swap_seconds = -1.0;  // monotonic clock of the previous swap
    FILE* clock_file = nullptr;  // null: no clock file requested
    std::string clock_path;
};

// Creates (or truncates) the file and writes the header line; a file that
// cannot be written is a fatal error naming it.
void frame_times_open(FrameTimesLog* log, const std::string& path);

// The line of one frame, without its newline.
std::string frame_times_line(double beat, double frame_ms, double wall_seconds,
                             const std::vector<const char*>& scene_names);

// Appends the frame just swapped: `now_seconds` is the monotonic clock right
// after the swap, `wall_seconds` the UTC wall clock at the same moment.
void frame_times_write(FrameTimesLog* log, double beat, double now_seconds, double wall_seconds,
                       const std::vector<const char*>& scene_names);

// The same for the clock file.
void frame_times_open_clock(FrameTimesLog* log, const std::string& path);

// Appends the clock's reading for the frame just swapped: `beat` read at
// the UTC wall clock `wall_seconds`.
void frame_times_write_clock(FrameTimesLog* log, double beat, double wall_seconds);

// Flushes and closes the files; a failed write is a fatal error naming it.
void frame_times_close(FrameTimesLog* log);
