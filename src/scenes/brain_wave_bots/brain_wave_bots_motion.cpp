// The brain-wave robots' arithmetic.
#include "scenes/brain_wave_bots/brain_wave_bots_motion.h"

#include <cmath>

#include "util/objects3d/objects3d.h"

namespace {
const float PI = 3.1415927f;
const float ZOOM_IN_END = 16.0f, ZOOM_OUT_START = 32.0f;

// Beats outside the resting middle of the zoom: how far the zoom is from
// resting at 45 degrees.
float beats_off_rest(float since_first) {
    // The comparisons are strict, but at exactly 16 or 32 the distance is 0 either way, so zoom
    // and blur never jump there. Beat 10 gives 6, beat 40 gives 8.
    if (since_first < ZOOM_IN_END) return ZOOM_IN_END - since_first;
    if (since_first > ZOOM_OUT_START) return since_first - ZOOM_OUT_START;
    return 0.0f;
}
}  // namespace

float bots_zoom_degrees(float since_first) { return 45.0f + beats_off_rest(since_first) * 8.0f; }

float bots_fov_wobble(float beat) { return 2.0f * std::sin(beat * 1.5707964f); }

// The two arguments run on different clocks: the zoom counts from the first drawn frame, the
// wobble from the music's start. Nothing clamps the sum, and the zoom alone reaches 180 degrees at
// 48.875 beats.
float bots_yfov(float since_first, float beat) {
    return bots_zoom_degrees(since_first) + bots_fov_wobble(beat);
}

float bots_blur_factor(float since_first) { return 0.8f + beats_off_rest(since_first) * 0.015f; }

float bots_blur_intensity(float beat) { return std::sin(beat * 2.0f * PI) + 5.0f; }

void bots_camera_eye(const Vector4& center, float extent, float beat, Vector4& eye) {
    // At beat 0 the turn is already 1 radian; at beat 8, t is PI, the added term vanishes and the
    // eye sits at center.y - extent / 2.
    const float t = beat * PI * 0.125f;
    // sin(t) / t tends to 1 at t = 0.
    const float turn = t + (t != 0.0f ? std::sin(t) / t : 1.0f);
    eye = Vector4{center.x + std::sin(turn) * extent * 0.5f, center.y + std::cos(turn) * extent * 0.5f,
                  center.z + extent * 0.2f, 1.0f};
}

void bots_camera_up(float beat, float& up_x, float& up_y) {
    const float r = beat * PI * 0.25f;
    up_x = 0.3f * std::sin(r);
    up_y = 0.3f * std::cos(r);
}

Vector4 bots_light_position(const Vector4& center, float extent, float seconds) {
    // One orbit takes about 21 seconds.
    const float a = -0.3f * seconds;
    return Vector4{center.x - std::sin(a) * extent * 0.5f, center.y - std::cos(a) * extent * 0.5f,
                   center.z + extent * 0.5f, 1.0f};
}

void bots_show_wire_pass(Objects3D& model) {
    // Hiding everything must come first, or it would hide the wire node again.
    model.set_subtree_visible(false, nullptr);
    model.set_node_visible("bots_wire", true);
}

void bots_show_solid_pass(Objects3D& model) {
    model.set_subtree_visible(true, nullptr);
    model.set_node_visible("bots_wire", false);
}
