// The cast presentation (beats 68 to 108): five models take turns, eight
// beats each (four robots walking or running, then the business party's
// loft), each seen by a camera circling it and lit by a light circling it,
// with the current model's portrait added as a bright strip over the left
// 30 % of the picture. In the first beat of a turn the previous model
// vanishes from the top down while the next builds up from its feet.
//
// Ownership: the scene owns its models, portraits and faders; the wipe
// object pointers point into the models.
#pragma once

#include <memory>

#include "effects/effect/fader.h"
#include "scenes/scene/first_frame.h"
#include "scenes/scene/scene.h"
#include "util/matrix/matrix.h"
#include "util/objects3d/objects3d.h"
#include "util/texture/texture.h"
#include "util/util/work_beside.h"

class PluvoPresent : public Scene {
public:
    void init() override;
    void render() override;
    void resize(int width, int height) override;
    // Waits for the wipes' height ranges.
    void finish_loading() override;
    // The models' and the portraits' GL objects.
    void release() override;

    // Index i is the model's place in the turn order.
    Objects3D models[5];
    Texture portraits[5];
    Vector4 bbox_min[5], bbox_max[5];  // per model; for the building, of its loft
    Vector4 centers[5];
    float extents[5] = {0, 0, 0, 0, 0};  // bounding box diagonals
    GeomObject* wipe_objects[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    unsigned camera_index = 0;
    bool cast_shadows = true;
    bool animate = true;
    bool has_default_light = false;  // some model got a default light
    std::unique_ptr<Effects::Fader> fade_in;
    std::unique_ptr<Effects::Fader> fade_out;

    // The beat and music position of the scene's first frame: its turns and
    // the circling start from there.
    FirstFrame first_frame;
    // The wipes' height ranges, skinned over every pose of the walks beside
    // the main thread (about a tenth of a second) until finish_loading.
    std::unique_ptr<WorkBeside> wipe_ranges;
};
