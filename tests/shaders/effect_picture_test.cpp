// Pictures of the effect programs: the radial blur streams a bright spot out
// from the blur centre in both of its modes, and the flying blocks program
// turns four identical vertices into a camera-facing square of edge `size`
// whose width follows the spin angle.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shader_test_support.h"
#include "support/gl_context.h"
#include "util/shaderprogram/shaderprogram.h"

namespace {

const int SIZE = 128;

// A black picture of SIZE x SIZE with a white square over texture
// coordinates 0.8..0.86 in s and 0.47..0.53 in t, right of the centre.
GLuint spot_texture() {
    std::vector<unsigned char> pixels(SIZE * SIZE * 4, 0);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            float s = (x + 0.5f) / SIZE, t = (y + 0.5f) / SIZE;
            if (s >= 0.8f && s <= 0.86f && t >= 0.47f && t <= 0.53f)
                for (int c = 0; c < 4; ++c) pixels[(y * SIZE + x) * 4 + c] = 255;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    return texture;
}

int red_at(float s, float t) { return test_read_pixel(int(s * SIZE), int(t * SIZE)).r; }

struct BlurCase {
    const char* fragment_file;
    float factor, fourth;  // RadialBlurParams z and w
    float smeared;         // an s beyond the spot that its streak reaches
    float beyond;          // an s beyond the streak's end (above 1: none)
};

}  // namespace

TEST(EffectPicture, RadialBlurStreamsOutFromTheCentre) {
    shader_test_setup(SIZE, SIZE);
    GLuint texture = spot_texture();
    // A pixel at s is lit when a sample 0.5 + (s - 0.5) * m falls on the
    // spot (0.8..0.86). Intensity mode: m runs from 1 down to the factor 0.5,
    // so the streak reaches past the picture's edge. Iterations mode: m is
    // 0.98^i for i below 8, down to 0.868, so it ends at s = 0.5 + 0.36 / 0.868.
    const BlurCase cases[] = {
        {"data/effects/radialblur/radialblur_origin.frag", 0.5f, 1.0f, 0.95f, 2.0f},
        {"data/effects/radialblur/radialblur_origin_iterations.frag", 0.02f, 8.0f, 0.89f, 0.95f},
    };
    for (const BlurCase& c : cases) {
        SCOPED_TRACE(c.fragment_file);
        ShaderProgram blur("data/effects/radialblur/radialblur.vert", c.fragment_file);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        blur.use();
        blur.set_uniform_vec4("RadialBlurParams", 0.5f, 0.5f, c.factor, c.fourth);
        glColor4f(1, 1, 1, 1);
        draw_screen_quad();
        EXPECT_GT(red_at(0.83f, 0.5f), 20);      // the spot itself
        EXPECT_GT(red_at(c.smeared, 0.5f), 20);  // smeared outwards
        if (c.beyond < 1.0f) {
            EXPECT_EQ(red_at(c.beyond, 0.5f), 0);  // nor past the streak's end
        }
        EXPECT_EQ(red_at(0.7f, 0.5f), 0);   // nothing towards the centre
        EXPECT_EQ(red_at(0.83f, 0.8f), 0);  // nor sideways
        EXPECT_EQ(red_at(0.2f, 0.5f), 0);   // nor beyond the centre

        // The current colour's alpha fades the blur out.
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 0);
        draw_screen_quad();
        EXPECT_EQ(red_at(0.83f, 0.5f), 0);
    }
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

// One block at the origin, seen through an orthographic view of -1..1 with
// the view's right and up axes along x and y; its texture coordinates carry
// the spin angle a as the blocks effect writes them.
void draw_block(const ShaderProgram& blocks, float size, float a) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    blocks.use();
    blocks.set_uniform_vec3("right", 1, 0, 0);
    blocks.set_uniform_vec3("up", 0, 1, 0);
    blocks.set_uniform_float("size", size);
    const float s_sin = 0.5f * (std::sin(a) + 1), s_cos = 0.5f * (std::cos(a) + 1);
    glColor4f(0, 1, 0, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(s_sin, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(s_cos, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(s_cos, 1);
    glVertex3f(0, 0, 0);
    glTexCoord2f(s_sin, 1);
    glVertex3f(0, 0, 0);
    glEnd();
}

// Green at the window position of (x, y) in -1..1.
int green_at(float x, float y) {
    return test_read_pixel(int((x + 1) * 0.5f * SIZE), int((y + 1) * 0.5f * SIZE)).g;
}

}  // namespace

TEST(EffectPicture, FlyingBlockIsACameraFacingSquareTurnedByItsAngle) {
    shader_test_setup(SIZE, SIZE);
    ShaderProgram blocks("data/effects/zeldablocks/zeldablocks.vert",
                         "data/effects/zeldablocks/zeldablocks.frag");
    const float pi = 3.14159265f;

    // a = -45 degrees: the face looks straight at the viewer, a full square
    // of edge 1 (half-edge 0.5) around the block's centre.
    glClear(GL_COLOR_BUFFER_BIT);
    draw_block(blocks, 1.0f, -pi / 4);
    const float inside = 0.4f, outside = 0.6f;
    for (float x : {-inside, inside})
        for (float y : {-inside, inside}) EXPECT_GT(green_at(x, y), 200) << x << "," << y;
    for (float x : {-outside, outside}) EXPECT_EQ(green_at(x, 0), 0) << x;
    for (float y : {-outside, outside}) EXPECT_EQ(green_at(0, y), 0) << y;

    // a = 0: turned by 45 degrees, the face spans x from 0 to sqrt(0.5) and
    // keeps its full height.
    glClear(GL_COLOR_BUFFER_BIT);
    draw_block(blocks, 1.0f, 0.0f);
    EXPECT_EQ(green_at(-0.1f, 0), 0);
    EXPECT_GT(green_at(0.1f, 0), 200);
    EXPECT_GT(green_at(0.6f, 0.4f), 200);
    EXPECT_EQ(green_at(0.8f, 0), 0);

    // a = 45 degrees: edge-on, nothing to see.
    glClear(GL_COLOR_BUFFER_BIT);
    draw_block(blocks, 1.0f, pi / 4);
    for (float x = -0.9f; x < 1.0f; x += 0.1f) EXPECT_EQ(green_at(x, 0), 0) << x;
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
