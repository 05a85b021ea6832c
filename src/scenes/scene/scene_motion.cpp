// Arithmetic shared by several scenes.
#include "scenes/scene/scene_motion.h"

#include "effects/effect/fader.h"

// Works out panel angles, camera choice and fade strength from plain numbers, without touching
// OpenGL. Apart from the index that select_camera corrects, nothing is changed. In a 4-beat block,
// phase 0.25 gives -45 degrees and phase 3.75 gives +45.
float panel_flip_degrees(float phase, float block_beats) {
    if (phase < 0.5f) return 180.0f * phase - 90.0f;
    const float left = block_beats - phase;
    if (left < 0.5f) return (1.0f - 2.0f * left) * 90.0f;
    return 0.0f;
}

int select_camera(unsigned& camera_index, int camera_count) {
    const unsigned n = static_cast<unsigned>(camera_count);
    if (camera_index >= n) camera_index = n - 1;
    return camera_index < n ? static_cast<int>(camera_index) : -1;
}

float fader_overlay_alpha(const Effects::Fader& fader, float beat) {
    if (beat < fader.start_time) return 0.0f;
    const float d = Effects::fader_amount(fader.start_time, fader.end_time, beat);
    return (1.0f - d) * fader.from_color.w + d * fader.to_color.w;
}
