// Arithmetic shared by several scenes that needs no OpenGL. Angles in
// degrees, times in beats.
#pragma once

namespace Effects {
struct Fader;
}

// The flip of a picture panel shown for one block of `block_beats` beats,
// at `phase` beats into the block (0 <= phase < block_beats): in the first
// half beat it turns about X from edge-on (-90) to facing (0), in the last
// half beat from facing to edge-on (+90), and in between it faces the
// camera (0).
float panel_flip_degrees(float phase, float block_beats);

// The camera the model-scene routine selects: `camera_index` is pulled back
// to the last of `camera_count` cameras when it lies past them (for no
// cameras it wraps to the largest unsigned value). Returns the model's
// current camera: camera_index when it is below camera_count, else -1.
int select_camera(unsigned& camera_index, int camera_count);

// The alpha (0..1) of the colour a fader draws over the picture at `beat`:
// 0 before it starts (it draws nothing then), then its colours' alpha
// blended from the start to the end colour.
float fader_overlay_alpha(const Effects::Fader& fader, float beat);
