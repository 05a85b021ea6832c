// The oscilloscope: its default trace and the traces' placement, read back
// from its target, fed by small Ogg streams on the music's virtual clock.
#include "effects/oscilloscope/oscilloscope.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "effects_support.h"

namespace {

// Rows of column x of the target with a line drawn (alpha set).
std::vector<int> lit_rows(const Picture& p, int x) {
    std::vector<int> rows;
    for (int y = 0; y < p.height; ++y)
        if (p.at(x, y)[3] > 0) rows.push_back(y);
    return rows;
}

Picture read_target(const Effects::Oscilloscope& scope) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, scope.target->gl_name);
    Picture p = read_picture(Effects::OSCILLOSCOPE_WIDTH, Effects::OSCILLOSCOPE_HEIGHT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return p;
}

}  // namespace

TEST(Oscilloscope, AFreshScopeGetsOneYellowTraceAndKeepsIt) {
    effects_test_setup(64, 64);
    std::string silence = make_test_ogg("silence", 0, 0, 1.0);
    ASSERT_FALSE(silence.empty());
    Music music(silence.c_str());
    music.use_virtual_clock();
    music.set_virtual_seconds(0.5);
    Effects::Oscilloscope scope(&music);
    EXPECT_EQ(scope.target->width, 1024);
    EXPECT_EQ(scope.target->height, 128);
    EXPECT_TRUE(scope.sample_buffers.empty());
    GLint viewport_before[4];
    glGetIntegerv(GL_VIEWPORT, viewport_before);

    for (int frame = 0; frame < 2; ++frame) {
        scope.render(0);
        ASSERT_EQ(scope.sample_buffers.size(), 1u);
        ASSERT_EQ(scope.sample_counts.size(), 1u);
        ASSERT_EQ(scope.colors.size(), 1u);
        ASSERT_EQ(scope.offsets.size(), 1u);
        EXPECT_EQ(scope.sample_counts[0], 1024);
        EXPECT_EQ(scope.offsets[0], 0.0f);
        EXPECT_EQ(scope.colors[0].x, 1.0f);
        EXPECT_EQ(scope.colors[0].y, 1.0f);
        EXPECT_EQ(scope.colors[0].z, 0.0f);
        EXPECT_EQ(scope.colors[0].w, 1.0f);
    }
    // The viewport and framebuffer 0 are back.
    GLint viewport[4], framebuffer = -1;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport[i], viewport_before[i]);

    // Silence: a yellow line across the whole width on the centre line.
    Picture p = read_target(scope);
    for (int x : {0, 300, 700, 1015}) {
        SCOPED_TRACE(x);
        std::vector<int> rows = lit_rows(p, x);
        ASSERT_FALSE(rows.empty());
        EXPECT_GE(rows.front(), 62);
        EXPECT_LE(rows.back(), 65);
        const unsigned char* c = p.at(x, rows.front());
        EXPECT_EQ(c[0], 255);
        EXPECT_EQ(c[1], 255);
        EXPECT_EQ(c[2], 0);
    }
}

TEST(Oscilloscope, ATraceIsDrawnItsOffsetAboveTheCentreLine) {
    effects_test_setup(64, 64);
    std::string silence = make_test_ogg("silence", 0, 0, 1.0);
    ASSERT_FALSE(silence.empty());
    Music music(silence.c_str());
    music.use_virtual_clock();
    music.set_virtual_seconds(0.5);
    Effects::Oscilloscope scope(&music);
    scope.add_trace(4096, Vector4{0, 1, 0, 1}, 0.2f);
    scope.add_trace(4096, Vector4{1, 0, 1, 1}, -0.5f);
    scope.render(0);
    ASSERT_EQ(scope.sample_buffers.size(), 2u);  // no default trace added
    Picture p = read_target(scope);
    // -1..1 over 128 rows: offset 0.2 at row 76.8, -0.5 at row 32.
    for (int x : {10, 512, 1000}) {
        SCOPED_TRACE(x);
        std::vector<int> rows = lit_rows(p, x);
        ASSERT_EQ(rows.size(), 4u);  // two lines of width 2
        EXPECT_NEAR((rows[0] + rows[1]) / 2.0, 31.5, 1.0);
        EXPECT_EQ(p.at(x, rows[0])[0], 255);
        EXPECT_EQ(p.at(x, rows[0])[1], 0);
        EXPECT_NEAR((rows[2] + rows[3]) / 2.0, 76.3, 1.0);
        EXPECT_EQ(p.at(x, rows[2])[0], 0);
        EXPECT_EQ(p.at(x, rows[2])[1], 255);
    }
}
