// Radial blur: draws a texture (normally the colour texture of an off-screen
// target a scene has just rendered) over the picture through a radial-blur
// fragment program, added onto what is there (blend ONE, ONE).
//
// Two modes, chosen once per object: the intensity mode (set_intensity) and
// the iterations mode (set_iterations); asking for both is fatal.
//
// Ownership: the scene owns the blur; `texture` is not owned and must stay
// valid while render runs. The program stays current and blending on after
// render.
#pragma once

#include "effects/effect/effect.h"
#include "util/matrix/matrix.h"
#include "util/shaderprogram/shaderprogram.h"
#include "util/texture/texture.h"

namespace Effects {

struct RadialBlur final : Effect {
    ShaderProgram origin_program;      // intensity mode
    ShaderProgram iterations_program;  // iterations mode
    bool iterations_mode = false;      // the iterations program is used
    bool intensity_mode = false;       // an intensity has been set
    Texture* texture = nullptr;        // the picture to blur; not owned
    float center_x = 0.5f, center_y = 0.5f;  // blur centre in texture coordinates
    float factor = 0.9f;               // third shader parameter
    float iterations = 100.0f;         // fourth shader parameter, iterations mode
    float intensity = 1.0f;            // fourth shader parameter, intensity mode
    Vector4 color = {1, 1, 1, 1};      // current colour while drawing

    // Builds both programs (origin_program first); needs a GL context.
    RadialBlur();

    void set_iterations(float n);
    void set_intensity(float x);

    // The time is not used.
    void render(float time) override;
};

}  // namespace Effects
