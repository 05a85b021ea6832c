// The cast presentation's arithmetic.
#include "scenes/pluvo_present/pluvo_present_motion.h"

#include <algorithm>
#include <cmath>

namespace {

float clamp01(float x) { return std::min(1.0f, std::max(0.0f, x)); }

}  // namespace

PresentTurn present_turn(float u) {
    PresentTurn turn;
    // A remainder that stays in 0..4 even for a time just before the first
    // frame, so the model index is always valid.
    const int n = static_cast<int>(u * 0.125f) % PRESENT_MODELS;
    turn.current = (n + PRESENT_MODELS) % PRESENT_MODELS;
    turn.previous = (turn.current + PRESENT_MODELS - 1) % PRESENT_MODELS;
    turn.phase = std::fmod(u, PRESENT_TURN_BEATS);
    turn.changing = turn.phase <= 1.0f;
    if (turn.changing) {
        turn.previous_clip_from_top = clamp01(turn.phase);
        turn.current_clip_from_top = clamp01(1.0f - turn.phase);
    }
    return turn;
}

int present_camera_index(int model) { return model == 4 ? 1 : 0; }

Vector4 present_camera_eye(const Vector4& q, float e, float g) {
    const float b = -1.7f * g;
    return Vector4{q.x + std::sin(b) * e * 0.75f * 1.1f, q.y - std::cos(b) * e * 0.75f * 1.1f,
                   q.z + e * 0.75f * 1.1f, 1};
}

Vector4 present_light_position(const Vector4& q, float e, float g) {
    const float a = -1.5f * g;
    return Vector4{q.x - std::sin(a) * e * 0.5f, q.y - std::cos(a) * e * 0.5f, q.z + e * 0.5f, 1};
}
