// What a scene captures at its first rendered frame: the beat and the music
// position then. Each scene instance owns one; it is set once and never
// reset, so that a second instance (a second Demo, a test) starts clean.
// Demo::prime_first_frames gives it the values of a run from the beginning
// when a run starts after the scene's start beat.
#pragma once

struct FirstFrame {
    bool captured = false;  // set by the first capture
    float beat = 0.0f;      // beat of the first frame
    float seconds = 0.0f;   // music position of the first frame, in seconds

    // Stores beat and seconds the first time only.
    void capture(float now_beat, float now_seconds) {
        if (captured) return;
        captured = true;
        beat = now_beat;
        seconds = now_seconds;
    }
};
