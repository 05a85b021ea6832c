// The credits' arithmetic.
#include "scenes/pluvo_credits/pluvo_credits_motion.h"

#include <cmath>

#include "scenes/scene/model_setup.h"
#include "scenes/scene/scene_motion.h"
#include "util/objects3d/objects3d.h"

// Works out a frame's panel, light position and block clock from the beat or music time alone,
// keeping no state between calls; only the light set-up changes the model.
CreditPanel credit_panel_at(float beat, float first_beat) {
    const float x = (beat - first_beat) - CREDIT_PANEL_DELAY_BEATS;
    // Tested before the cast, which truncates toward zero and would turn x = -0.3 into panel 0.
    if (x < 0) return CreditPanel{-1, 0};
    const int k = static_cast<int>(x / CREDIT_PANEL_BEATS);
    if (k >= CREDIT_PANELS) return CreditPanel{-1, 0};
    // With first_beat 252 and beat 261.5, x is 9, so k is 1 and h is 1 beat into that panel.
    const float h = std::fmod(x, CREDIT_PANEL_BEATS);
    return CreditPanel{k, panel_flip_degrees(h, CREDIT_PANEL_BEATS)};
}

Vector4 circling_light_position(const Vector4& center, float extent, double seconds,
                                float first_seconds) {
    const float a = -0.8f * static_cast<float>(seconds - first_seconds);
    return Vector4{center.x - std::sin(a) * extent * 0.5f, center.y - std::cos(a) * extent * 0.5f,
                   center.z + extent * 0.5f, 1};
}

float credits_blocks_time(float beat) { return beat * 0.5f + 80.0f; }

bool add_credits_light(Objects3D& model, float extent) {
    return add_shadowed_default_light(model, extent, extent * 0.3f) != nullptr;
}
