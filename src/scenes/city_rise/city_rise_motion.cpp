// The rising city's arithmetic.
#include "scenes/city_rise/city_rise_motion.h"

#include <algorithm>

namespace {
const float PAUSE_START = 68.0f, PAUSE_END = 108.0f;
const float GLOW_START = 128.0f, GLOW_PEAK = 144.0f, GLOW_END = 148.0f;
}  // namespace

float city_rise_beat(int building) { return static_cast<float>(building + 1); }

BuildingClip city_building_clip(float rise_beat, float since_first) {
    // The beats left until completion double as the fraction left out: building 4 stands at 5, so
    // at 4.25 its top 0.75 is missing.
    const float d = rise_beat - since_first;
    if (d < 0.0f) return BuildingClip{false, 0.0f};
    if (d > 1.0f) return BuildingClip{true, 1.0f};
    return BuildingClip{true, std::min(1.0f, std::max(0.0f, d))};
}

float city_signs_beat() {
    // With 29 buildings this is 29 + 1 + 1.5 = 31.5.
    const float last = city_rise_beat(CITY_BUILDINGS - 1);
    const float spacing = last - city_rise_beat(CITY_BUILDINGS - 2);
    return last + spacing + 1.5f;
}

bool city_signs_lit(float since_first) { return since_first >= city_signs_beat(); }

bool city_draws(float beat) { return !(beat > PAUSE_START && beat < PAUSE_END); }

unsigned city_camera_index(float beat) { return beat >= PAUSE_END ? 1u : 0u; }

float city_flight1_time(float since_first) { return since_first * 0.5f; }

// Negative before beat 108: beat 100 gives -4.
float city_flight2_time(float beat) { return (beat - PAUSE_END) * 0.5f; }

Vector4 city_logo_emission(float beat) {
    if (beat < GLOW_START) return Vector4{0, 0, 0, 0};
    // Not capped at the peak: beat 136 gives g = 0.5, beat 148 gives 1.25.
    const float g = (beat - GLOW_START) * 0.0625f;
    return Vector4{0.04f * g, 0.2f * g, 0.4f * g, 1.0f};
}

bool city_glow_active(float beat) { return beat >= GLOW_START && beat <= GLOW_END; }

float city_glow_alpha(float beat) {
    // Both branches give 1 at beat 144. Outside the glow's beats the result turns negative, so
    // check city_glow_active first.
    if (beat <= GLOW_PEAK) return (beat - GLOW_START) * 0.0625f;
    return 1.0f - (beat - GLOW_PEAK) * 0.25f;
}

float city_glow_factor(float alpha) { return (alpha + 1.0f) / 2.0f; }

// Beat 70 falls inside the pause, when the city draws nothing, so the change of faders is never
// seen.
bool city_uses_opening_fades(float beat) { return beat < 70.0f; }
