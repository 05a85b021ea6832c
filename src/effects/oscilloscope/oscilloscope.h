// Oscilloscope: draws the waveform of the music that is playing right now as
// coloured line traces into an off-screen target of 1024 x 128 pixels; a
// scene then samples the target's colour texture like any other texture.
//
// Each trace shows the latest samples of the stream (stereo pairs summed and
// scaled by 0.75) in a vertical range of -1..1 for the whole target, shifted
// up by its own offset.
//
// Ownership: the scene owns the oscilloscope, which owns `target` and the
// sample buffers (freed by the destructor; the target's GL objects live
// until the process ends). `music` is not owned and must outlive it.
#pragma once

#include <vector>

#include "effects/effect/effect.h"
#include "util/fbo/fbo.h"
#include "util/matrix/matrix.h"
#include "util/music/music.h"

namespace Effects {

enum { OSCILLOSCOPE_WIDTH = 1024, OSCILLOSCOPE_HEIGHT = 128 };

struct Oscilloscope final : Effect {
    Fbo* target = nullptr;                // owned, 1024 x 128
    std::vector<float*> sample_buffers;   // owned, one per trace
    std::vector<int> sample_counts;       // floats in each buffer
    std::vector<Vector4> colors;          // line colour of each trace
    std::vector<float> offsets;           // vertical offset of each trace
    Music* music = nullptr;               // not owned

    // Needs a GL context (creates the target).
    explicit Oscilloscope(Music* music);
    ~Oscilloscope();
    Oscilloscope(const Oscilloscope&) = delete;
    Oscilloscope& operator=(const Oscilloscope&) = delete;

    // A trace of `count` floats (interleaved left, right) in `color`, moved
    // up by `offset` (the target spans -1..1).
    void add_trace(int count, const Vector4& color, float offset);

    // Draws all traces into `target` (one yellow trace of 1024 floats is
    // added first when there is none) and updates its mipmaps; leaves
    // framebuffer 0 bound and the viewport as it was. The time is not used.
    void render(float time) override;
};

// The height of a line-strip vertex: the stereo pair's sum scaled by 0.75,
// plus the trace's offset.
inline float oscilloscope_level(float left, float right, float offset) {
    return (left + right) * 0.75f + offset;
}

}  // namespace Effects
