// BrainWaveBots: robots with five brain-wave ribbons that carry a live
// oscilloscope picture of the music. A giant wire-frame pluvo ("bots_wire")
// is drawn as thin lines, then the rest of the model solid; a rolling camera
// circles the group with a strong zoom at the start and the end, and a
// radial blur of the solid pass is added on top.
//
// The blur's source is the solid pass alone over transparent black, drawn
// at half the window's size into a corner of the window and copied into
// `solid_picture`; the blur is made there at the same half size, copied
// into `blur_picture`, and the window is cleared for the picture itself.
// The blur is added onto the picture from that copy, scaled up. A radial
// blur has no fine detail to lose at half size, and made there it costs a
// quarter: at 1280x720 under llvmpipe it was a third of the scene's frame.
// Passes go into the window and are copied out because a pass drawn into
// a framebuffer object costs about twice as much under llvmpipe.
//
// Ownership: the scene owns its model, oscilloscope, blur, faders and the
// solid pass's picture; the five brain materials are made here and handed to
// the model, which owns them from then on.
#pragma once

#include <memory>

#include "effects/oscilloscope/oscilloscope.h"
#include "effects/radialblur/radialblur.h"
#include "scenes/scene/first_frame.h"
#include "scenes/scene/model_setup.h"
#include "util/texture/texture.h"
#include "util/objects3d/objects3d.h"

// The model's box is the whole model's.
class BrainWaveBots : public ModelScene {
public:
    void init() override;
    void render() override;
    void resize(int width, int height) override;
    void release() override;

    Material* brain_materials[5] = {};  // "brainmat1".."brainmat5", owned by model
    std::unique_ptr<Effects::Oscilloscope> scope;
    Texture* scope_texture = nullptr;   // the oscilloscope's picture; owned by its target
    std::unique_ptr<Effects::RadialBlur> wave_blur;
    // The solid pass and its blur, each half the window's size (rounded
    // up); their GL textures live until release.
    Texture solid_picture;
    Texture blur_picture;
    // The box (blur_picture's texture coordinates) beyond which the frame's
    // blur is black.
    float blur_reach[4] = {0, 0, 1, 1};

    FirstFrame first;  // beat and seconds of the first drawn frame

private:
    void draw_solid_pass();
    void draw_blur_source();
    void draw_blur();
};
