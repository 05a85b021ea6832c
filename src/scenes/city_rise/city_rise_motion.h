// The rising city's arithmetic that needs no OpenGL: the buildings' clip
// fractions, when the signs light up, which camera flight is shown and where
// each flight is in its animation, the pause while the presentation owns the
// picture, and the logo's glow. Times are beats unless a name says seconds.
#pragma once

#include "util/matrix/matrix.h"

// Number of buildings that rise, one per beat, from the scene's first frame.
enum { CITY_BUILDINGS = 29 };

// The beat, counted from the scene's first frame, at which building i
// (0..CITY_BUILDINGS-1) stands complete: i + 1.
float city_rise_beat(int building);

// How much of a building is drawn: `clipped` says whether the height clip
// is in use, `clip_from_top` the fraction of its height left out from the
// top (1: nothing drawn, 0: whole).
struct BuildingClip {
    bool clipped;
    float clip_from_top;
};

// The clip of a building that stands complete at `rise_beat` when
// `since_first` beats have passed since the scene's first frame: hidden
// before rise_beat - 1, growing from the ground during the beat before
// rise_beat, whole (not clipped) after it.
BuildingClip city_building_clip(float rise_beat, float since_first);

// The beat (since the first frame) from which the signs are lit: the last
// rise beat, plus the spacing of the last two, plus one and a half.
float city_signs_beat();
bool city_signs_lit(float since_first);

// The presentation owns the picture strictly between beats 68 and 108; the
// city draws nothing then (it still draws at exactly 68).
bool city_draws(float beat);

// Camera 0 (the first flight) before beat 108, camera 1 (the second) from it.
unsigned city_camera_index(float beat);

// Animation times of the two flights: the first runs at half a time unit per
// beat from the scene's first frame, the second likewise from beat 108.
float city_flight1_time(float since_first);
float city_flight2_time(float beat);

// The emission of the logo's material: none before beat 128, then rising by
// (0.04, 0.2, 0.4) / 16 per beat with alpha 1, to (0.04, 0.2, 0.4) at 144.
Vector4 city_logo_emission(float beat);

// The glow pass runs while 128 <= beat <= 148.
bool city_glow_active(float beat);
// Alpha of the glow's blur: 0 at 128 rising to 1 at 144, then down to 0 at
// 148.
float city_glow_alpha(float beat);
// The blur's factor for a glow alpha: halfway between the alpha and 1.
float city_glow_factor(float alpha);

// Which pair of fades is drawn: the opening fade-in and the fade-out before
// the pause while beat < 70, afterwards the fade-in after the pause and the
// closing fade-out.
bool city_uses_opening_fades(float beat);
