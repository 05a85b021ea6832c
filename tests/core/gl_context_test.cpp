// The drawing tests' context: clears and reads back a known colour.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "support/gl_context.h"

TEST(TestGlContext, ClearColourReadsBack) {
    test_gl_context(64, 32);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    TestPixel p = test_read_pixel(10, 10);
    EXPECT_EQ(p.r, 255);
    EXPECT_NEAR(p.g, 128, 1);
    EXPECT_EQ(p.b, 0);
    EXPECT_TRUE(GLEW_ARB_fragment_shader);
}
