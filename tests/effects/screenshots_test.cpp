// Screenshots of each effect over a test picture, written as PNG files under
// the build folder ("effects-shots") for a look, with what must be seen.
#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "effects/effect/fader.h"
#include "effects/oscilloscope/oscilloscope.h"
#include "effects/radialblur/radialblur.h"
#include "effects/zeldablocks/zeldablocks.h"
#include "effects_support.h"

namespace {

const int SIZE = 256;

// Small bright dots on a ring of radius 0.25 around the centre, and one in it.
void dots_texel(int x, int y, unsigned char* rgb) {
    float u = (x + 0.5f) / SIZE - 0.5f, v = (y + 0.5f) / SIZE - 0.5f;
    bool lit = u * u + v * v < 0.03f * 0.03f;
    for (int k = 0; k < 8; ++k) {
        float a = float(M_PI) / 4 * k;
        float du = u - 0.25f * std::cos(a), dv = v - 0.25f * std::sin(a);
        lit = lit || du * du + dv * dv < 0.02f * 0.02f;
    }
    rgb[0] = lit ? 255 : 0;
    rgb[1] = lit ? 240 : 0;
    rgb[2] = lit ? 200 : 0;
}

void draw_test_picture(const Texture& picture) {
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    picture.draw_quad(0, 0, 1, 1);
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

TEST(EffectScreenshots, RadialBlurStreaksFromTheCentre) {
    effects_test_setup(SIZE, SIZE);
    Texture picture = make_texture(SIZE, SIZE, test_picture_texel);
    Texture dots = make_texture(SIZE, SIZE, dots_texel);
    draw_test_picture(picture);
    Picture before = read_picture(SIZE, SIZE);

    Effects::RadialBlur blur;
    blur.texture = &dots;
    blur.factor = 0.6f;
    blur.set_intensity(1.5f);
    blur.render(0);
    glUseProgramObjectARB(0);
    Picture after = read_picture(SIZE, SIZE);
    write_picture_png(after, "radialblur.png");

    // Along each of the eight rays the dot's light streaks outward (beyond
    // the dot, away from the centre) and not inward.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        float a = float(M_PI) / 4 * k;
        auto at = [&](const Picture& p, float r) {
            return p.brightness(int((0.5f + r * std::cos(a)) * SIZE), int((0.5f + r * std::sin(a)) * SIZE));
        };
        EXPECT_GT(at(after, 0.30f), at(before, 0.30f) + 60);
        EXPECT_GT(at(after, 0.36f), at(before, 0.36f) + 10);
        EXPECT_GT(at(after, 0.30f) - at(before, 0.30f), at(after, 0.36f) - at(before, 0.36f));
        EXPECT_EQ(at(after, 0.20f), at(before, 0.20f));
    }
}

TEST(EffectScreenshots, FlyingBlocksFaceTheCamera) {
    effects_test_setup(SIZE, SIZE);
    srand(1);
    Texture picture = make_texture(SIZE, SIZE, test_picture_texel);
    draw_test_picture(picture);
    Picture before = read_picture(SIZE, SIZE);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, -9, 4, 0, 0, 3, 0, 0, 1);
    glClear(GL_DEPTH_BUFFER_BIT);
    Effects::ZeldaBlocks blocks;
    Vector4 from = {-4, -4, 0, 1}, to = {4, 4, 6, 1};
    blocks.init(1500, 0.15f, from, to);
    blocks.render(13.5f);
    glUseProgramObjectARB(0);
    Picture after = read_picture(SIZE, SIZE);
    write_picture_png(after, "zeldablocks.png");

    // Blocks are black with lighter top and bottom rims; the picture has
    // nothing that dark.
    int block_pixels = 0, changed = 0;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            block_pixels += after.brightness(x, y) <= 3 * 64;
            changed += after.brightness(x, y) != before.brightness(x, y);
        }
    EXPECT_GT(block_pixels, 2000);
    EXPECT_EQ(block_pixels, changed);
}

TEST(EffectScreenshots, OscilloscopeShowsTheToneAtItsAmplitude) {
    effects_test_setup(SIZE, SIZE);
    // 441 Hz at 0.4 on both channels: the trace swings by 0.8 * 0.75 = 0.6.
    std::string tone = make_test_ogg("tone441", 441, 0.4, 1.0);
    ASSERT_FALSE(tone.empty());
    Music music(tone.c_str());
    music.use_virtual_clock();
    music.set_virtual_seconds(0.5);
    Effects::Oscilloscope scope(&music);
    scope.render(0);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, scope.target->gl_name);
    Picture trace = read_picture(Effects::OSCILLOSCOPE_WIDTH, Effects::OSCILLOSCOPE_HEIGHT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    write_picture_png(trace, "oscilloscope_target.png");
    int top = -1, bottom = Effects::OSCILLOSCOPE_HEIGHT, crossings = 0;
    for (int y = 0; y < trace.height; ++y)
        for (int x = 0; x < trace.width; ++x)
            if (trace.at(x, y)[3] > 0) top = std::max(top, y), bottom = std::min(bottom, y);
    // 1024 floats are 512 frames, 5.12 periods of the tone; count the
    // upward passes of the centre line along the trace's highest row.
    bool above = false;
    for (int x = 0; x < trace.width; ++x) {
        int high = -1;
        for (int y = 0; y < trace.height; ++y)
            if (trace.at(x, y)[3] > 0) high = y;
        bool now = high > 70;
        crossings += now && !above;
        above = now;
    }
    // (0.6 + 1) / 2 * 128 = 102.4 and (1 - 0.6) / 2 * 128 = 25.6.
    EXPECT_NEAR(top, 102.4, 3);
    EXPECT_NEAR(bottom, 25.6, 3);
    EXPECT_GE(crossings, 5);
    EXPECT_LE(crossings, 6);

    // The scope's texture over the test picture, as a scene shows it.
    Texture picture = make_texture(SIZE, SIZE, test_picture_texel);
    draw_test_picture(picture);
    Picture before = read_picture(SIZE, SIZE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    scope.target->color_textures[0].draw_quad(0, 0.25f, 1, 0.5f);
    Picture shot = read_picture(SIZE, SIZE);
    write_picture_png(shot, "oscilloscope.png");
    // Minified four times, the 2-pixel line is a yellow tint: red and green
    // up, blue down, only inside the quad.
    int yellow = 0, outside = 0;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const unsigned char *c = shot.at(x, y), *b = before.at(x, y);
            bool tinted = c[0] > b[0] + 20 && c[1] > b[1] + 20 && c[2] < b[2];
            yellow += tinted;
            outside += tinted && (y < SIZE / 4 || y >= 3 * SIZE / 4);
        }
    EXPECT_GT(yellow, 80);
    EXPECT_EQ(outside, 0);
}

TEST(EffectScreenshots, FaderDarkensTheTestPicture) {
    effects_test_setup(SIZE, SIZE);
    Texture picture = make_texture(SIZE, SIZE, test_picture_texel);
    draw_test_picture(picture);
    Picture before = read_picture(SIZE, SIZE);
    Effects::Fader fade_in(0, 4, 0, 0, 0, 1, 0, 0, 0, 0);
    fade_in.render(1);  // three quarters black
    Picture after = read_picture(SIZE, SIZE);
    write_picture_png(after, "fader.png");
    for (int y = 0; y < SIZE; y += 37)
        for (int x = 0; x < SIZE; x += 41) EXPECT_NEAR(after.brightness(x, y), before.brightness(x, y) / 4.0, 4);
}
