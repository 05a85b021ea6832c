// The credits (beats 252 to 288): the robots on the round stage under the
// credit screen of "data/pluvos/outro.dae", whose code, music and art panels
// flip into view in turn, lit by a light circling the stage, with floating
// blocks rising over it, a short fade from black and a long fade to black.
//
// The scene owns its model, its faders and its blocks; the shared resources
// of the Scene base are not owned. `credit_panels` point into `model`.
#pragma once

#include <memory>

#include "effects/zeldablocks/zeldablocks.h"
#include "scenes/scene/first_frame.h"
#include "scenes/scene/model_setup.h"
#include "util/objects3d/objects3d.h"

// The model's box is the whole model's; camera_index stays 0, the file's
// first camera.
class PluvoCredits : public ModelScene {
public:
    void init() override;
    void render() override;

    // "code_img-lib", "music_img-lib", "art_img-lib", turned as they flip.
    GeomObject* credit_panels[3] = {nullptr, nullptr, nullptr};
    // Made in init (it builds a program, which needs the GL context).
    std::unique_ptr<Effects::ZeldaBlocks> sparse_blocks;
    FirstFrame first_frame;    // panel schedule, light and animation start here
};
