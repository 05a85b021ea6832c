// The cast presentation's arithmetic that needs no OpenGL: whose turn it is,
// the height wipe between two models, and where each model's camera and
// light circle. u is the beats and g the seconds since the scene's first
// frame.
#pragma once

#include "util/matrix/matrix.h"

const int PRESENT_MODELS = 5;
const float PRESENT_TURN_BEATS = 8.0f;

// The turn at u beats into the scene.
struct PresentTurn {
    int current = 0;       // model shown this turn, 0..4
    int previous = 4;      // model of the turn before
    float phase = 0;       // beats into the turn, 0..8
    bool changing = true;  // the change to `current` runs while phase <= 1
    // Fractions of the wipe objects' height ranges cut away: the previous
    // model vanishes from the top, the current one builds up from its feet.
    // Both 0 (nothing cut) outside a change.
    float previous_clip_from_top = 0;
    float current_clip_from_top = 0;
};
PresentTurn present_turn(float u);

// The camera of model `model` that circles it: the building's is its
// second camera (the three-quarter view appended after its file camera),
// the robots' their file camera.
int present_camera_index(int model);

// The circling camera's eye at g seconds around the centre `q` of a model of
// size `e`: 0.825 e out and 0.825 e up, turning at 1.7 radians a second.
Vector4 present_camera_eye(const Vector4& q, float e, float g);

// The circling light at g seconds: 0.5 e out and up, turning at 1.5 radians
// a second.
Vector4 present_light_position(const Vector4& q, float e, float g);
