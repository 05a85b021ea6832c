// The opening's arithmetic.
#include "scenes/pluvo_intro/pluvo_intro_motion.h"

#include <cmath>

#include "scenes/scene/scene_motion.h"

// Computes the opening's panel, light, shake and block times from the arguments alone, so no call
// depends on an earlier one. intro_panel takes both flip and flash from one phase within the
// block. The point from intro_shake_offset is what intro_shaken_view expects as its offset.
float intro_flash_level(float phase) {
    const float v = phase - 0.5f;
    const float per_beat = 6.6666665f;  // 1 / 0.15
    // Phase 0.575 gives v = 0.075 and level 0.5 on the way up; phase 0.725 gives 0.5 again on the
    // way down.
    if (v >= 0.0f && v <= 0.15f) return v * per_beat;
    if (v > 0.15f && v < 0.3f) return 1.0f - (v - 0.15f) * per_beat;
    return 0.0f;
}

IntroPanel intro_panel(float beat) {
    IntroPanel panel;
    const float x = beat - INTRO_PANELS_FROM;
    // Without this test the cast would truncate beat 3.5 (x = -0.5) to block 0 and show a panel
    // early.
    if (x < 0.0f) return panel;
    const int block = static_cast<int>(x / INTRO_PANEL_BLOCK_BEATS);
    if (block >= INTRO_PANEL_BLOCKS) return panel;
    // At beat 13, x is 9, so the block is 2 and the phase 1.
    const float phase = std::fmod(x, INTRO_PANEL_BLOCK_BEATS);
    panel.block = block;
    panel.degrees = panel_flip_degrees(phase, INTRO_PANEL_BLOCK_BEATS);
    const float d = intro_flash_level(phase);
    panel.flash = block < INTRO_PANEL_BLOCKS - 1 ? Vector4{d, d, d, 0} : Vector4{d, 0, 0, 0};
    return panel;
}

Vector4 intro_light_position(const Vector4& center, float extent, float seconds) {
    const float t = 1.9f * seconds;
    const float a = -t - 10.0f;
    // The height swings at 0.73 of the turning rate, so one turn does not retrace the last.
    return Vector4{center.x - 0.5f * extent * std::sin(a), center.y - 0.5f * extent * std::cos(a),
                   center.z + 0.5f * extent * std::sin(0.73f * t - 10.0f), 1};
}

bool intro_shaking(float beat) { return beat >= 19.0f && beat <= 20.0f; }

Vector4 intro_shake_offset(int r1, int r2) {
    const float unit = 1.0f / 32767.0f;
    return Vector4{r1 * unit * 10.0f - 5.0f, 0.0f, r2 * unit * 10.0f - 5.0f, 1};
}

Matrix4 intro_shaken_view(const Matrix4& saved_view, const Vector4& offset) {
    Matrix4 view = saved_view;
    Vector4 moved;
    // Only the translation column changes, so the camera keeps its direction; starting from the
    // saved view keeps offsets from adding up over frames.
    mat_transform(saved_view, Vector4{offset.x, offset.y, offset.z, 1}, moved);
    view[12] = moved.x;
    view[13] = moved.y;
    view[14] = moved.z;
    view[15] = moved.w;
    return view;
}

float intro_dense_blocks_time(float beat) { return (beat - 19.0f) * 10.0f; }

float intro_sparse_blocks_time(float beat) { return beat * 0.5f + 80.0f; }

Vector4 intro_center(const Vector4 mid[4]) {
    auto half_sum = [](const Vector4& a, const Vector4& b) {
        return Vector4{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 1};
    };
    // Halving twice weights each midpoint by a quarter: x values 0, 2, 4, 6 give 1 and 5, then 3.
    return half_sum(half_sum(mid[0], mid[1]), half_sum(mid[2], mid[3]));
}
