// Radial blur: one textured full-picture quad through the blur program.
#include "effects/radialblur/radialblur.h"

#include <GL/glew.h>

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
    texture->draw_quad(0, 0, 1, 1);
}

}  // namespace Effects
