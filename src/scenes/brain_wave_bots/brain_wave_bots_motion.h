// The brain-wave robots' arithmetic that needs no OpenGL: the zoom of the
// rolling camera and its wobble, the camera's path and roll, the orbiting
// light, the blur's factor and intensity, and which part of the model each
// pass shows. Times are beats unless a name says seconds; angles of the
// field of view are degrees.
#pragma once

#include "util/matrix/matrix.h"

struct Objects3D;

// The field of view before the wobble, `since_first` beats after the first
// frame: 173 at 0 narrowing by 8 per beat to 45 at 16, 45 until 32, then
// widening again by 8 per beat (173 at 48).
float bots_zoom_degrees(float since_first);

// The wobble added to the field of view: 2 degrees, one swing per 4 beats.
float bots_fov_wobble(float beat);

// The camera's vertical field of view: zoom plus wobble.
float bots_yfov(float since_first, float beat);

// The solid pass's blur factor: 0.8 while the zoom rests at 45 degrees,
// 0.015 more per beat away from that (1.04 at the first frame).
float bots_blur_factor(float since_first);

// The blur's intensity: between 4 and 6, one swing per beat.
float bots_blur_intensity(float beat);

// The rolling camera circles `center` at half the scene's size `extent`,
// a fifth of it above the centre, once per 16 beats with a hesitation near
// the start; its up vector tilts by 0.3 and turns once per 8 beats (the
// roll). eye gets w = 1; up is (x, y, 1).
void bots_camera_eye(const Vector4& center, float extent, float beat, Vector4& eye);
void bots_camera_up(float beat, float& up_x, float& up_y);

// The default light orbits the centre at half the scene's size, half of it
// above, `seconds` into the scene.
Vector4 bots_light_position(const Vector4& center, float extent, float seconds);

// The wire pass shows only the node "bots_wire"; the solid pass everything
// else. Both change only the nodes' visible flags.
void bots_show_wire_pass(Objects3D& model);
void bots_show_solid_pass(Objects3D& model);
