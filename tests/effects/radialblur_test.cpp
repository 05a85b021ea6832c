// The radial blur: its modes, its fatal paths, and streaks read back from
// the picture.
#include "effects/radialblur/radialblur.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

// The same disc, off the centre at (0.7, 0.6), on a dark grey ground.
void grey_ground_disc_texel(int x, int y, unsigned char* rgb) {
    float dx = (x + 0.5f) / SIZE - 0.7f, dy = (y + 0.5f) / SIZE - 0.6f;
    unsigned char v = dx * dx + dy * dy <= 0.01f ? 255 : 13;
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

TEST(RadialBlur, ReachBoxGrowsTheSourceAboutTheCentre) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float centre_x, centre_y, lowest, highest;
        float source[4];
        float reach[4];
    };
    const Case cases[] = {
        {"around the centre, scales down to a half", 0.5f, 0.5f, 0.5f, 1, {0.4f, 0.4f, 0.6f, 0.6f},
         {0.3f, 0.3f, 0.7f, 0.7f}},
        {"off the centre: streaks point away from it", 0.5f, 0.5f, 0.5f, 1, {0.6f, 0.55f, 0.7f, 0.6f},
         {0.6f, 0.55f, 0.9f, 0.7f}},
        {"scales above 1 pull the source in", 0.5f, 0.5f, 1, 2, {0.6f, 0.6f, 0.7f, 0.7f},
         {0.55f, 0.55f, 0.7f, 0.7f}},
        {"the centre itself in reach: anywhere", 0.5f, 0.5f, 0.01f, 1, {0.4f, 0.4f, 0.6f, 0.6f},
         {-inf, -inf, inf, inf}},
        {"no range", 0.5f, 0.5f, 0.8f, 0.5f, {0.4f, 0.4f, 0.6f, 0.6f}, {-inf, -inf, inf, inf}},
        {"a scale that is no number", 0.5f, 0.5f, nan, 1, {0.4f, 0.4f, 0.6f, 0.6f},
         {-inf, -inf, inf, inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float reach[4];
        Effects::radial_blur_reach(c.centre_x, c.centre_y, c.lowest, c.highest, c.source, reach);
        for (int k = 0; k < 4; k++) {
            if (std::isinf(c.reach[k])) EXPECT_EQ(reach[k], c.reach[k]) << k;
            else EXPECT_NEAR(reach[k], c.reach[k], 1e-6f) << k;
        }
    }
}

// A blur told where its source lies draws exactly the picture of a blur
// over the whole texture, in both modes, on a black ground and on a
// coloured one (drawn beyond the reach without the blur program), within
// the scissor box the caller set.
TEST(RadialBlur, ASourceBoxLeavesThePictureAsTheWholeBlurDrawsIt) {
    effects_test_setup(SIZE, SIZE);
    Texture black_ground = make_texture(SIZE, SIZE, bright_centre_texel);
    Texture grey_ground = make_texture(SIZE, SIZE, grey_ground_disc_texel);
    const float centre_disc[4] = {0.4f, 0.4f, 0.6f, 0.6f};
    const float moved_disc[4] = {0.6f, 0.5f, 0.8f, 0.7f};
    struct Case {
        const char* name;
        Texture* texture;
        const float* disc;
        bool black, iterations, scissor;
    };
    const Case cases[] = {
        {"black ground, intensity", &black_ground, centre_disc, true, false, false},
        {"black ground, iterations", &black_ground, centre_disc, true, true, false},
        {"grey ground, intensity", &grey_ground, moved_disc, false, false, false},
        {"grey ground, iterations", &grey_ground, moved_disc, false, true, false},
        {"grey ground within a scissor box", &grey_ground, moved_disc, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Effects::RadialBlur blur;
        if (c.iterations) {
            blur.set_iterations(8);
            blur.factor = 0.05f;
        } else {
            blur.set_intensity(1);
            blur.factor = 0.7f;
        }
        blur.texture = c.texture;
        blur.color = Vector4{1, 1, 1, 0.75f};
        auto draw = [&](bool bounded) {
            // The disc's box as a scene gets it, in pixels of the texture.
            float pixels[4];
            for (int k = 0; k < 4; k++) pixels[k] = c.disc[k] * SIZE;
            blur.set_source_box_from_pixels(bounded, pixels, SIZE, SIZE);
            blur.outside_is_black = bounded && c.black;
            glDisable(GL_BLEND);
            glClearColor(0.2f, 0.1f, 0.05f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            if (c.scissor) {
                glScissor(20, 30, 180, 150);
                glEnable(GL_SCISSOR_TEST);
            }
            blur.render(0);
            GLint box[4];
            glGetIntegerv(GL_SCISSOR_BOX, box);
            EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, c.scissor);
            if (c.scissor) {
                EXPECT_TRUE(box[0] == 20 && box[1] == 30 && box[2] == 180 && box[3] == 150);
            }
            glDisable(GL_SCISSOR_TEST);
            glScissor(0, 0, SIZE, SIZE);
            return read_picture(SIZE, SIZE);
        };
        const Picture whole = draw(false);
        const Picture bounded = draw(true);
        int differ = 0;
        for (size_t i = 0; i < whole.rgba.size(); i++) differ += whole.rgba[i] != bounded.rgba[i];
        EXPECT_EQ(differ, 0);
        // The blur did draw: light streaks beside the disc, and the grey
        // ground adds to the clear colour far from it.
        const int x = int(c.disc[2] * SIZE) + 4, y = int((c.disc[1] + c.disc[3]) / 2 * SIZE);
        if (c.scissor) continue;
        EXPECT_GT(whole.at(x, y)[0], 0.2f * 255 + 10);
        if (!c.black) {
            EXPECT_GT(whole.at(5, 250)[0], 0.2f * 255 + 5);
        }
    }
}
