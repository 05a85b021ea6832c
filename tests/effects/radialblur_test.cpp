// The radial blur: its modes, its fatal paths, and streaks read back from
// the picture.
#include "effects/radialblur/radialblur.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "effects_support.h"
#include "support/death.h"

namespace {

const int SIZE = 256;

// A bright white disc of radius 0.1 (in texture coordinates) at the centre.
void bright_centre_texel(int x, int y, unsigned char* rgb) {
    float dx = (x + 0.5f) / SIZE - 0.5f, dy = (y + 0.5f) / SIZE - 0.5f;
    unsigned char v = dx * dx + dy * dy <= 0.01f ? 255 : 0;
    rgb[0] = rgb[1] = rgb[2] = v;
}

// Brightness of the blurred picture along the ray to the right of the
// centre, at distance d (texture units).
int along_ray(const Picture& p, float d) { return p.brightness(int((0.5f + d) * SIZE), SIZE / 2); }

}  // namespace

TEST(RadialBlurDeathTest, ModesAreExclusiveAndATextureIsNeeded) {
    use_threadsafe_death_tests();
    effects_test_setup(SIZE, SIZE);
    const char* both = "Intensity and iterations at the same time not yet supported!";
    EXPECT_FATAL(
        {
            Effects::RadialBlur blur;
            blur.set_intensity(5);
            blur.set_iterations(8);
        },
        both);
    EXPECT_FATAL(
        {
            Effects::RadialBlur blur;
            blur.set_iterations(8);
            blur.set_intensity(5);
        },
        both);
    EXPECT_FATAL(
        {
            Effects::RadialBlur blur;
            blur.render(0);
        },
        "Trying to radialblur without setting texture");
}

TEST(RadialBlur, StreaksSpreadOutwardFromABrightCentreInBothModes) {
    effects_test_setup(SIZE, SIZE);
    Texture centre = make_texture(SIZE, SIZE, bright_centre_texel);
    Effects::RadialBlur intensity_blur;
    intensity_blur.set_intensity(1);
    intensity_blur.factor = 0.8f;  // streaks reach 1 / 0.8 of the disc's radius
    Effects::RadialBlur iterations_blur;
    iterations_blur.set_iterations(8);
    iterations_blur.factor = 0.02f;  // 0.98^7: streaks reach about 1.15 radii
    EXPECT_FALSE(intensity_blur.iterations_mode);
    EXPECT_TRUE(iterations_blur.iterations_mode);

    for (Effects::RadialBlur* blur : {&intensity_blur, &iterations_blur}) {
        SCOPED_TRACE(blur->iterations_mode ? "iterations" : "intensity");
        blur->texture = &centre;
        glClear(GL_COLOR_BUFFER_BIT);
        blur->render(0);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_ONE);
        EXPECT_EQ(dst, GL_ONE);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        const ShaderProgram& used = blur->iterations_mode ? blur->iterations_program : blur->origin_program;
        EXPECT_EQ(GLuint(current), GLuint(used.program));

        Picture p = read_picture(SIZE, SIZE);
        EXPECT_GT(along_ray(p, 0.0f), 600);  // the centre itself stays bright
        // Just outside the disc the blur has carried light out, fading
        // with the distance, and far out nothing.
        int near = along_ray(p, 0.104f), further = along_ray(p, 0.11f);
        EXPECT_GT(near, 30);
        EXPECT_GT(further, 0);
        EXPECT_GT(near, further);
        EXPECT_EQ(along_ray(p, 0.2f), 0);
        // The same in every direction: the spread is radial.
        EXPECT_NEAR(p.brightness(SIZE / 2, int((0.5f - 0.104f) * SIZE)), near, 40);
        float diagonal = 0.104f / std::sqrt(2.0f);
        EXPECT_NEAR(p.brightness(int((0.5f + diagonal) * SIZE), int((0.5f + diagonal) * SIZE)), near, 40);
    }

    // A centre moved to (0.25, 0.5) moves the still point: the streak of
    // the disc's right side now points away from the new centre, to the right.
    intensity_blur.center_x = 0.25f;
    glClear(GL_COLOR_BUFFER_BIT);
    intensity_blur.render(0);
    Picture moved = read_picture(SIZE, SIZE);
    // The disc spans 0.4..0.6: its right side streaks out to 0.25 + 0.35 / 0.8,
    // its left side, facing the centre, does not streak at all.
    EXPECT_GT(moved.brightness(int(0.63f * SIZE), SIZE / 2), 0);
    EXPECT_EQ(moved.brightness(int(0.38f * SIZE), SIZE / 2), 0);
}
