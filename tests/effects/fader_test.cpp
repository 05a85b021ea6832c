// The effect base's placeholder and the fader, read back from the picture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/effect/fader.h"
#include "effects_support.h"
#include "support/death.h"
#include "support/gl_context.h"

TEST(EffectDeathTest, BaseRenderIsThePlaceholderReport) {
    Effects::Effect effect;
    EXPECT_FATAL(effect.render(0), "Error\n\nError in file src/effects/effect/effect.cpp:8");
}

TEST(Fader, ColourBeforeAtHalfwayAndAfterItsInterval) {
    struct Case {
        float time;
        int r, g, b;  // expected picture, 0..255
    };
    // Red to blue from 2 to 4 over a green picture; opaque colours replace it.
    const Case cases[] = {
        {1.0f, 0, 255, 0},      // before: untouched
        {2.0f, 255, 0, 0},      // at start_time: from_color
        {3.0f, 128, 0, 128},    // halfway: the mean
        {4.0f, 0, 0, 255},      // at end_time: to_color
        {100.0f, 0, 0, 255},    // long after: still to_color
    };
    Effects::Fader fader(2, 4, 1, 0, 0, 1, 0, 0, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        effects_test_setup(64, 64);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        fader.render(c.time);
        for (int xy : {0, 31, 63}) {
            TestPixel p = test_read_pixel(xy, xy);
            EXPECT_NEAR(p.r, c.r, 1);
            EXPECT_NEAR(p.g, c.g, 1);
            EXPECT_NEAR(p.b, c.b, 1);
        }
    }
}

TEST(Fader, BlendsByAlphaAndLeavesItsState) {
    effects_test_setup(64, 64);
    // A fade-out to black over a white picture: half-way it is half grey.
    Effects::Fader fade_out(10, 20, 0, 0, 0, 0, 0, 0, 0, 1);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glTranslatef(5, 0, 0);
    // Before start_time nothing at all is touched.
    fade_out.render(9.99f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(test_read_pixel(10, 10).r, 255);

    fade_out.render(15);
    EXPECT_NEAR(test_read_pixel(10, 10).r, 128, 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f);   // ortho 0..1
    EXPECT_FLOAT_EQ(projection[12], -1.0f);

    // From end_time on the picture is black, every frame.
    fade_out.render(25);
    fade_out.render(26);
    EXPECT_EQ(test_read_pixel(0, 0).r, 0);
    EXPECT_EQ(test_read_pixel(63, 63).g, 0);
}
