// The greetings (beats 148 to 204): two robots walk past a row of greeting
// boards, seen through the camera of "data/pluvos/greetings.dae" and lit by a
// light that follows the viewer, between a fade from black and one to black.
//
// The scene owns its model and its two faders; the shared resources of the
// Scene base are not owned.
#pragma once

#include <memory>

#include "scenes/scene/first_frame.h"
#include "scenes/scene/model_setup.h"

// The model's box is the whole model's; camera_index stays 0, the file's
// camera.
class PluvoGreetings : public ModelScene {
public:
    void init() override;
    void render() override;

    FirstFrame first_frame;    // the animation starts at the first rendered frame
};
