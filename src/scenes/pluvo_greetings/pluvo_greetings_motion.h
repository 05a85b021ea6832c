// The greetings' arithmetic that needs no OpenGL: the animation clock, the
// light that follows the viewer and the lengths of the fades.
#pragma once

#include "util/matrix/matrix.h"

struct Objects3D;
struct Light;

// The model's animation plays at 0.8 times the music's speed.
const float GREETINGS_ANIMATION_SPEED = 0.8f;
// Fade from black over the first beat, to black over the last three.
const float GREETINGS_FADE_IN_BEATS = 1.0f;
const float GREETINGS_FADE_OUT_BEATS = 3.0f;

// Animation time (file seconds) at music position `seconds`, counted from
// the scene's first frame at `first_seconds`: 0 there, then 0.8 times the
// music's speed.
float greetings_animation_time(double seconds, float first_seconds);

// Where the viewer's light stands for a camera at `eye`: beside and behind
// the viewer, shifted by 0.8 of the model's upper corner in x and y, at the
// camera's height.
Vector4 viewer_light_position(const Vector4& eye, const Vector4& bbox_max);

// When the model brought no light, adds "Default light 1" at the origin and
// returns true; a model with lights keeps them as they are (false).
bool add_greetings_light(Objects3D& model);

// Moves the model's last light to the viewer's light position of camera
// `camera_index` (which must exist, as must a light) and fits its shadow
// range to the box. Returns that light.
Light* follow_viewer(Objects3D& model, unsigned camera_index, const Vector4& bbox_min,
                     const Vector4& bbox_max);
