// Fader: blends a flat colour over the whole picture, for fade-ins from and
// fade-outs to black.
//
// The fader changes GL state and leaves it so (blending on with
// SRC_ALPHA / ONE_MINUS_SRC_ALPHA, depth test, 2D texturing and lighting
// off, colour material on, no shader program, both matrices replaced and
// the modelview mode selected); callers draw faders last in a frame.
#pragma once

#include "effects/effect/effect.h"
#include "util/matrix/matrix.h"

namespace Effects {

struct Fader final : Effect {
    float start_time;   // the fade begins here (same unit as render's time)
    float end_time;     // the fade is complete here
    Vector4 from_color; // r, g, b, a at start_time
    Vector4 to_color;   // r, g, b, a from end_time on

    Fader(float start_time, float end_time, float r0, float g0, float b0, float a0, float r1,
          float g1, float b1, float a1);

    // Before start_time: no GL call at all. Otherwise one full-picture quad
    // in the colour blended linearly from from_color to to_color.
    void render(float time) override;
};

// The blend amount 0..1 of a fade at `time`: 1 after end_time, else
// 1 - (end_time - time) / (end_time - start_time). Meaningful for
// time >= start_time.
float fader_amount(float start_time, float end_time, float time);

}  // namespace Effects
