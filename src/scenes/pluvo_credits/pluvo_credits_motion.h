// The credits' arithmetic that needs no OpenGL: which credit panel is shown
// and how far it is turned, the light circling the stage, the blocks' clock
// and the fades.
#pragma once

#include "util/matrix/matrix.h"

struct Objects3D;

// Three panels (code, music, art) of eight beats each, the first starting
// half a beat after the scene's first frame.
const int CREDIT_PANELS = 3;
const float CREDIT_PANEL_BEATS = 8.0f;
const float CREDIT_PANEL_DELAY_BEATS = 0.5f;
// Fade from black over the first two beats, to black over the last eight.
const float CREDITS_FADE_IN_BEATS = 2.0f;
const float CREDITS_FADE_OUT_BEATS = 8.0f;

// The panel shown at `beat` for a scene whose first frame was at
// `first_beat`: its index 0..2 (-1 before the first and after the last) and
// its turn about its X axis in degrees (-90 edge-on entering, 0 facing the
// camera, +90 edge-on leaving).
struct CreditPanel {
    int index;
    float degrees;
};
CreditPanel credit_panel_at(float beat, float first_beat);

// The circling light at music position `seconds`: half the scene size from
// the centre, half the size above it, turning at 0.8 radians per second
// from the scene's first frame.
Vector4 circling_light_position(const Vector4& center, float extent, double seconds,
                                float first_seconds);

// The time handed to the floating blocks at `beat`: half the beat plus 80.
float credits_blocks_time(float beat);

// When the model brought no light, adds "Default light 1" at (e, -e, e),
// e = `extent`, with its shadow range from 0.0003 e to 0.6 e, and returns
// true; a model with lights keeps them as they are (false).
bool add_credits_light(Objects3D& model, float extent);
