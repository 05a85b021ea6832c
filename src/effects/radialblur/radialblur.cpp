// Radial blur: one textured full-picture quad through the blur program.
#include "effects/radialblur/radialblur.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/util/fatal.h"
#include "util/util/frame_profile.h"

namespace Effects {

static const char* const BOTH_MODES_MESSAGE =
    "Intensity and iterations at the same time not yet supported!";

RadialBlur::RadialBlur()
    : origin_program("data/effects/radialblur/radialblur.vert",
                     "data/effects/radialblur/radialblur_origin.frag"),
      iterations_program("data/effects/radialblur/radialblur.vert",
                         "data/effects/radialblur/radialblur_origin_iterations.frag") {
    // Set by render on whichever of the two it uses.
    origin_program.expect_uniform("RadialBlurParams");
    iterations_program.expect_uniform("RadialBlurParams");
}

void RadialBlur::set_iterations(float n) {
    if (intensity_mode) FATAL("%s", BOTH_MODES_MESSAGE);
    iterations_mode = true;
    iterations = n;
}

void RadialBlur::set_intensity(float x) {
    if (iterations_mode) FATAL("%s", BOTH_MODES_MESSAGE);
    intensity_mode = true;
    intensity = x;
}

void RadialBlur::render(float /*time*/) {
    ProfileScope profile_scope(PROFILE_EFFECTS);
    if (texture == nullptr) FATAL("Trying to radialblur without setting texture");
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    const ShaderProgram& program = iterations_mode ? iterations_program : origin_program;
    program.use();
    program.set_uniform_vec4("RadialBlurParams", center_x, center_y, factor,
                             iterations_mode ? iterations : intensity);
    glColor4f(color.x, color.y, color.z, color.w);
    // Every lookup of the streak of a pixel beyond the reach box reads the
    // outside colour, so its blur is that colour times the intensity (the
    // iterations mode averages): the texture at the pixel itself, modulated
    // by the current colour so scaled, gives it. A colour that would need
    // more than 1 is left to the blur program.
    const float scale = iterations_mode ? 1.0f : intensity;
    const float outside[4] = {color.x * color.w * scale, color.y * color.w * scale,
                              color.z * color.w * scale, color.w * scale};
    bool modulate = true;
    for (float c : outside) modulate = modulate && c >= 0.0f && c <= 1.0f;
    float box[4] = {0, 0, 1, 1};
    if (modulate || outside_is_black) reach_box(box);
    const ScissorState scissor = narrow_scissor_to(box);
    texture->draw_quad(0, 0, 1, 1);
    if (!outside_is_black && modulate) {
        glUseProgramObjectARB(0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(outside[0], outside[1], outside[2], outside[3]);
        draw_outside_scissor(
            scissor, [](const void* t) { static_cast<const Texture*>(t)->draw_quad(0, 0, 1, 1); },
            texture);
        program.use();
    }
    restore_scissor(scissor);
}

void RadialBlur::set_source_box_from_pixels(bool bounded, const float pixels[4], float width, float height) {
    const bool usable = bounded && width > 0 && height > 0;
    const float size[2] = {width, height};
    for (int k = 0; k < 4; k++) source_box[k] = usable ? pixels[k] / size[k % 2] : float(k / 2);
}

void RadialBlur::reach_box(float box[4]) const {
    // Intensity mode: scales from 1 to `factor`; iterations mode: (1 -
    // factor) to the powers 0 .. iterations - 1, which shrink within 0..1 (a
    // negative or larger base reaches anywhere at some power).
    float lowest = std::min(factor, 1.0f), highest = std::max(factor, 1.0f);
    if (iterations_mode) {
        const int n = int(std::min(std::max(iterations, 1.0f), 256.0f));
        const float keep = 1.0f - factor;
        lowest = keep >= 0 && keep <= 1 ? std::pow(keep, float(n - 1)) : 0.0f;
        highest = 1.0f;
    }
    // Bilinear lookups read a texel beyond the source: two more all round.
    float source[4] = {source_box[0], source_box[1], source_box[2], source_box[3]};
    if (texture && texture->width > 0 && texture->height > 0) {
        const float pad_x = 2.0f / float(texture->width), pad_y = 2.0f / float(texture->height);
        source[0] -= pad_x;
        source[1] -= pad_y;
        source[2] += pad_x;
        source[3] += pad_y;
    }
    radial_blur_reach(center_x, center_y, lowest, highest, source, box);
}

void radial_blur_reach(float centre_x, float centre_y, float lowest_scale, float highest_scale,
                       const float source[4], float box[4]) {
    if (!(lowest_scale >= 1.0f / 64) || !(highest_scale >= lowest_scale)) {
        box[0] = box[1] = -std::numeric_limits<float>::infinity();
        box[2] = box[3] = std::numeric_limits<float>::infinity();
        return;
    }
    // Scaling about the centre is linear in 1/s, so the far corners of the
    // union are those of the source scaled by the largest and the smallest
    // 1/s.
    const float centre[2] = {centre_x, centre_y};
    for (int k = 0; k < 2; k++) {
        box[k] = std::numeric_limits<float>::infinity();
        box[k + 2] = -std::numeric_limits<float>::infinity();
        for (float grow : {1.0f / lowest_scale, 1.0f / highest_scale}) {
            const float low = centre[k] + (source[k] - centre[k]) * grow;
            const float high = centre[k] + (source[k + 2] - centre[k]) * grow;
            box[k] = std::min(box[k], std::min(low, high));
            box[k + 2] = std::max(box[k + 2], std::max(low, high));
        }
    }
}

ScissorState narrow_scissor_to(const float box[4]) {
    ScissorState state;
    state.enabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, state.box);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // In double precision, so that an infinite box clamps to the viewport.
    auto edge = [&](int k, float v, double pad) {
        const double x = viewport[k] + double(v) * viewport[k + 2] + pad;
        return std::min(std::max(x, double(viewport[k]) - 1), double(viewport[k] + viewport[k + 2]) + 1);
    };
    int x0 = int(std::floor(edge(0, box[0], -1))), y0 = int(std::floor(edge(1, box[1], -1)));
    int x1 = int(std::ceil(edge(0, box[2], 1))), y1 = int(std::ceil(edge(1, box[3], 1)));
    if (state.enabled) {
        x0 = std::max(x0, state.box[0]);
        y0 = std::max(y0, state.box[1]);
        x1 = std::min(x1, state.box[0] + state.box[2]);
        y1 = std::min(y1, state.box[1] + state.box[3]);
    }
    glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    glEnable(GL_SCISSOR_TEST);
    return state;
}

void draw_outside_scissor(const ScissorState& outer, void (*draw)(const void*), const void* data) {
    GLint inner[4];
    glGetIntegerv(GL_SCISSOR_BOX, inner);
    int o[4];
    if (outer.enabled) {
        for (int k = 0; k < 4; k++) o[k] = outer.box[k];
    } else {
        glGetIntegerv(GL_VIEWPORT, o);
    }
    const int ox1 = o[0] + o[2], oy1 = o[1] + o[3];
    const int ix0 = inner[0], iy0 = inner[1], ix1 = inner[0] + inner[2], iy1 = inner[1] + inner[3];
    // Below, above, then left and right of the inner box between them.
    const int bands[4][4] = {{o[0], o[1], ox1, std::min(iy0, oy1)},
                             {o[0], std::max(iy1, o[1]), ox1, oy1},
                             {o[0], std::max(iy0, o[1]), std::min(ix0, ox1), std::min(iy1, oy1)},
                             {std::max(ix1, o[0]), std::max(iy0, o[1]), ox1, std::min(iy1, oy1)}};
    for (const int* band : bands) {
        if (band[2] <= band[0] || band[3] <= band[1]) continue;
        glScissor(band[0], band[1], band[2] - band[0], band[3] - band[1]);
        draw(data);
    }
    glScissor(inner[0], inner[1], inner[2], inner[3]);
}

void restore_scissor(const ScissorState& state) {
    glScissor(state.box[0], state.box[1], state.box[2], state.box[3]);
    if (!state.enabled) glDisable(GL_SCISSOR_TEST);
}

}  // namespace Effects
