// The time a real-time frame shows: the music's clock when its drawing
// begins plus the time the frame is expected to take until it is on screen
// (its drawing and buffer swap; with vsync the swap waits for the refresh,
// so the same measurement gives the next refresh), estimated from the last
// frames. Pure arithmetic on seconds of music and of the tick clock, without
// the window or the sound: the driver (demo.cpp) reads the clocks and swaps.
//
// What a frame shows never runs ahead of the sound where the estimate has
// nothing to go on: after a restart (the start of a run, a seek, a pause or
// a resume) frames show the clock itself until the clock is seen moving (a
// seek or a resume holds it at its target until the new sound is heard) and
// FRAME_LEAD_MIN_FRAMES frames have been measured since. While paused a frame
// shows the clock exactly. Between restarts it never moves backwards.
#pragma once

enum {
    FRAME_LEAD_WINDOW = 7,     // the estimate is the median of this many last frames
    FRAME_LEAD_MIN_FRAMES = 3  // frames measured after a restart before any lead
};

// Owned by the Demo; a new one is restarted.
struct FrameLead {
    // Seconds from the start of drawing to the end of the buffer swap of
    // the last frames measured since the restart, a ring of `count` (at most
    // FRAME_LEAD_WINDOW) with the next one going to `next`.
    double frame_seconds[FRAME_LEAD_WINDOW] = {};
    int count = 0;
    int next = 0;
    bool clock_seen = false;      // a frame since the restart read the clock
    bool clock_moving = false;    // the clock has moved since the restart
    double last_clock_seconds = 0.0;  // the clock at the last frame's start
    bool shown_any = false;       // a frame since the restart showed a time
    double last_shown_seconds = 0.0;  // what it showed
};

// Forgets everything measured: the next frames show the clock itself.
void frame_lead_restart(FrameLead* lead);

// The expected seconds until a frame whose drawing begins now is on screen:
// the median of the frames measured since the restart, 0 while fewer than
// FRAME_LEAD_MIN_FRAMES.
double frame_lead_expected_seconds(const FrameLead& lead);

// The music time (seconds, on the clock that `clock_seconds` is read from)
// that the frame whose drawing begins now shows, when the clock reads
// `clock_seconds`. `paused`: the music is paused (the frame shows the clock).
// `limit_seconds`: a time no frame shows past (the end of a --loop, where
// the sound starts over), or a negative number for none.
double frame_lead_shown_seconds(FrameLead* lead, double clock_seconds, bool paused, double limit_seconds);

// Notes that the frame just shown took `seconds` from the start of its
// drawing to the end of its buffer swap.
void frame_lead_measured(FrameLead* lead, double seconds);
