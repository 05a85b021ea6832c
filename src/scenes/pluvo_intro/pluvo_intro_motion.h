// The opening's arithmetic that needs no OpenGL: which picture panel shows
// at a beat and how it is turned and flashed, the orbiting light, the camera
// shake of the last beat and the times handed to the block effects. Times
// are in beats unless a name says seconds; angles in degrees.
#pragma once

#include "util/matrix/matrix.h"

// Panels take turns in four-beat blocks from beat 4: blocks [4, 8), [8, 12)
// and [12, 16) show the robot panel, [16, 20) the pluvo panel.
const float INTRO_PANELS_FROM = 4.0f;
const float INTRO_PANEL_BLOCK_BEATS = 4.0f;
const int INTRO_PANEL_BLOCKS = 4;

// The panel of one frame.
struct IntroPanel {
    int block = -1;         // 0..3, or -1 when no panel shows (before beat 4, from beat 20)
    float degrees = 0;      // turn about the panel's X axis: -90 edge-on .. 0 facing .. 90
    Vector4 flash{0, 0, 0, 0};  // added to the flashing material's colours
};

// The panel showing at `beat`: its block, its flip (edge-on to facing in the
// first half beat, back in the last) and its flash, which rises over 0.15
// beats from half a beat into the block and falls over the next 0.15; white
// in blocks 0 to 2, red in block 3.
IntroPanel intro_panel(float beat);

// The flash level 0..1 at `phase` beats into a block.
float intro_flash_level(float phase);

// Where the orbiting light is at `seconds` of music, around `center` at half
// the scene size `extent` (it also rises and sinks by that much).
Vector4 intro_light_position(const Vector4& center, float extent, float seconds);

// The camera shakes while 19 <= beat <= 20.
bool intro_shaking(float beat);

// The shake offset from two draws of the random generator (0..32767 each):
// x and z in [-5, 5], y 0.
Vector4 intro_shake_offset(int r1, int r2);

// The shaken view: `saved_view` times a translation by `offset` (its
// translation column becomes saved_view applied to the offset point).
Matrix4 intro_shaken_view(const Matrix4& saved_view, const Vector4& offset);

// Times handed to the block effects: the dense transition blocks run from 0
// at beat 19 to 10 at beat 20, the sparse blocks from 80 at beat 0 at half
// speed.
float intro_dense_blocks_time(float beat);
float intro_sparse_blocks_time(float beat);

// The scene centre: the mean of the four box midpoints, taken pairwise.
Vector4 intro_center(const Vector4 mid[4]);
