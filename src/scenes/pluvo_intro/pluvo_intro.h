// The opening (beats 0 to 20): the animated intro model seen through its
// first camera, lit by an orbiting light that casts shadows. From beat 4
// picture panels take turns in four-beat blocks, flipping in, flashing and
// flipping out; a field of floating blocks hangs over the model, and in the
// last beat the camera shakes while a dense cloud of blocks runs through the
// picture. Fades in over two beats and out over the last one.
//
// Ownership: the scene owns its model, block effects and faders (the model
// and faders through ModelScene); the panel and material pointers point
// into the model.
#pragma once

#include <memory>

#include "effects/zeldablocks/zeldablocks.h"
#include "scenes/scene/model_setup.h"
#include "util/matrix/matrix.h"
#include "util/objects3d/objects3d.h"

// The view the shake starts from: the camera's view at the scene's first
// frame of its last beat, kept per instance.
struct IntroShakeStart {
    bool captured = false;
    Matrix4 saved_view;
};

// The model's box is the whole model's; its `center` is the mean of the
// midpoints of object01..object04.
class PluvoIntro : public ModelScene {
public:
    void init() override;
    void render() override;

    // 50 blocks over the whole scene and 1500 for the closing transition;
    // made in init (their programs need the GL context).
    std::unique_ptr<Effects::ZeldaBlocks> sparse_blocks;
    std::unique_ptr<Effects::ZeldaBlocks> dense_blocks;
    // The panel and the flashing material of each of the four blocks.
    GeomObject* flip_objects[4] = {nullptr, nullptr, nullptr, nullptr};
    Material* flash_materials[4] = {nullptr, nullptr, nullptr, nullptr};

    IntroShakeStart shake_start;
};
