// The greetings (beats 148 to 204): two robots walk past a row of greeting
// boards, seen through the camera of "data/pluvos/greetings.dae" and lit by a
// light that follows the viewer, between a fade from black and one to black.
//
// The scene owns its model and its two faders; the shared resources of the
// Scene base are not owned.
#pragma once

#include <memory>

#include "effects/effect/fader.h"
#include "scenes/scene/first_frame.h"
#include "scenes/scene/scene.h"
#include "util/objects3d/objects3d.h"

class PluvoGreetings : public Scene {
public:
    void init() override;
    void render() override;
    void resize(int width, int height) override;

    Objects3D model;
    Vector4 bbox_min;          // the whole model's bounds
    Vector4 bbox_max;
    Vector4 center;            // midpoint of the bounds
    float extent = 0;          // length of the bounds' diagonal
    int camera_count = 0;      // cameras the file brought
    unsigned camera_index = 0; // stays 0: the file's camera
    bool cast_shadows = true;
    bool animate = true;
    bool has_default_light = false;
    std::unique_ptr<Effects::Fader> fade_in;
    std::unique_ptr<Effects::Fader> fade_out;
    FirstFrame first_frame;    // the animation starts at the first rendered frame
};
