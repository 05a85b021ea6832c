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
    // The part of the texture (x0, y0, x1, y1 in texture coordinates) outside
    // which it is transparent black: render then draws only the part of the
    // picture that the streaks can reach (the rest would add black). The
    // whole texture by default.
    float source_box[4] = {0, 0, 1, 1};
    // Outside source_box the texture is one colour (the clear colour of the
    // target it was drawn into), and a pixel whose streak stays there gets
    // that colour, as the fixed-function pipeline modulates it: render
    // draws those pixels that cheaper way, and not at all when the colour
    // is transparent black (outside_is_black).
    bool outside_is_black = false;

    // Builds both programs (origin_program first); needs a GL context.
    RadialBlur();

    void set_iterations(float n);
    void set_intensity(float x);

    // The time is not used. Draws over the current viewport (texture
    // coordinates 0..1 across it), within reach_box and the scissor box
    // when the scissor test is on.
    void render(float time) override;

    // Sets source_box from a box in pixels of a texture of width x height
    // (as Objects3D::visible_window_box gives it for the picture drawn into
    // it); the whole texture when there is no box (`bounded` false) or the
    // texture has no size.
    void set_source_box_from_pixels(bool bounded, const float pixels[4], float width, float height);

    // The box (texture coordinates) outside which this blur of a texture
    // that is black outside source_box is black, for the current mode,
    // centre and parameters; see radial_blur_reach.
    void reach_box(float box[4]) const;
};

// The box (x0, y0, x1, y1) outside which a radial blur about (centre_x,
// centre_y) is black when its picture is black outside `source`: a pixel p
// reads the picture at centre + (p - centre)·s for scales s from
// lowest_scale to highest_scale, so it can see the source only from within
// the source scaled about the centre by 1/s. A lowest scale below 1/64
// reads up to the centre itself from anywhere (and a range that is not one
// gives no bound): the box is then infinite.
void radial_blur_reach(float centre_x, float centre_y, float lowest_scale, float highest_scale,
                       const float source[4], float box[4]);

// Narrows the scissor box (to its intersection with the current one when the
// scissor test is on) to the part of the current viewport that `box` covers
// (0..1 across the viewport), widened by a pixel all round, and switches the
// test on; the returned state gives back the previous test and box.
struct ScissorState {
    bool enabled;
    int box[4];
};
ScissorState narrow_scissor_to(const float box[4]);
// Within the scissor box narrow_scissor_to left (test on), calls draw once
// for each band of `outer` (the scissor box before it) that the narrowed box
// leaves out, with the scissor box on that band.
void draw_outside_scissor(const ScissorState& outer, void (*draw)(const void*), const void* data);
void restore_scissor(const ScissorState& state);

}  // namespace Effects
