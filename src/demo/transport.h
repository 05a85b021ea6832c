// The makers' transport in a real-time run: what each key does to the beat,
// the loop of --loop, and the numbers the overlay shows. Pure decisions on
// beats and scene starts, without the window, the sound or OpenGL; the
// driver's event loop (demo.cpp) maps keys to them and carries them out.
#pragma once

#include <string>
#include <vector>

enum TransportAction {
    TRANSPORT_NONE = 0,
    TRANSPORT_PAUSE,           // Space: pause or resume picture and sound
    TRANSPORT_BAR_BACK,        // Left: one bar back
    TRANSPORT_BAR_FORWARD,     // Right: one bar forward
    TRANSPORT_PREVIOUS_SCENE,  // Page Up: start of the previous scene
    TRANSPORT_NEXT_SCENE,      // Page Down: start of the next scene
    TRANSPORT_HOME,            // Home: beat 0
    TRANSPORT_OVERLAY,         // F1: the overlay on or off
    TRANSPORT_RELOAD,          // F5: every changed loose file
};

enum { TRANSPORT_BAR_BEATS = 4 };

// Within this many beats after a scene's start, Page Up goes to the scene
// before it rather than back to the same start, so that pressing it again
// keeps moving back.
const float TRANSPORT_PREVIOUS_GRACE_BEATS = 1.0f;

// --loop A:B: the run stays within [from_beat, to_beat).
struct LoopRange {
    bool on = false;
    float from_beat = 0.0f;
    float to_beat = 0.0f;
};

// The beat a seeking key goes to from `beat`, with the timeline's scene
// start beats (any order) and the last beat of the music `end_beat`; the
// result is within [0, end_beat]. Returns false when the key does not seek
// (not a seeking action, or no next scene).
bool transport_target_beat(TransportAction action, float beat, const std::vector<float>& scene_starts,
                           float end_beat, float* target);

// Where a run with `loop` goes from `beat`: true with `target` = from_beat
// when the beat has left the loop (reached to_beat, or is before from_beat);
// false while it is inside, or without a loop.
bool loop_wrap(const LoopRange& loop, float beat, float* target);

// Parses "A:B" (beats, A >= 0, B > A); false when malformed.
bool parse_loop_range(const char* text, LoopRange* out);

// Frame time over the last frames, for the overlay.
struct FrameClock {
    double last_seconds = -1.0;    // tick time of the previous frame
    double average_seconds = 0.0;  // smoothed frame time, 0 before two frames
};
// Records a frame at tick time `seconds`: the average follows each new frame
// time by a tenth.
void frame_clock_tick(FrameClock* clock, double seconds);

// The overlay's lines: the beat (with "paused" while paused), the active
// scenes' names, frames per second and the frame time in ms, then the lines
// of the last shader reload's failure log (at most `max_log_lines`).
std::vector<std::string> overlay_lines(float beat, bool paused, const std::vector<std::string>& active_scenes,
                                       const FrameClock& clock, const std::string& reload_log,
                                       int max_log_lines);
