// The flying blocks: init and render order, the rise and its restart, and
// camera-facing squares read back from the picture.
#include "effects/zeldablocks/zeldablocks.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "effects_support.h"
#include "support/death.h"

namespace {

Vector4 point(float x, float y, float z) { return Vector4{x, y, z, 1}; }

// Position of block i as written into the vertex data (its first vertex).
const float* written_position(const Effects::ZeldaBlocks& blocks, unsigned i) {
    return (const float*)blocks.vertex_data + 12 * i;
}

}  // namespace

TEST(ZeldaBlocksDeathTest, InitOnceAndBeforeRender) {
    use_threadsafe_death_tests();
    effects_test_setup(64, 64);
    EXPECT_FATAL(
        {
            Effects::ZeldaBlocks blocks;
            blocks.init(4, 1, point(0, 0, 0), point(1, 1, 1));
            blocks.init(4, 1, point(0, 0, 0), point(1, 1, 1));
        },
        "ZeldaBlocks::init() called twice! (src/effects/zeldablocks/zeldablocks.cpp:");
    EXPECT_FATAL(
        {
            Effects::ZeldaBlocks blocks;
            blocks.render(0);
        },
        "ZeldaBlocks::render() called without initializing effect! "
        "(src/effects/zeldablocks/zeldablocks.cpp:");
}

TEST(ZeldaBlocks, InitPlacesBlocksInTheDiscWithTheirRanges) {
    effects_test_setup(64, 64);
    srand(7);
    Effects::ZeldaBlocks blocks;
    blocks.init(500, 0.1f, point(-2, 4, 1), point(2, 0, 3));
    EXPECT_FLOAT_EQ(blocks.depth, 2.0f);
    EXPECT_FLOAT_EQ(blocks.radius, 0.7f * 4 / 2);
    EXPECT_EQ(blocks.texcoord_offset, 500 * 48);
    EXPECT_EQ(blocks.texcoord_bytes, 500 * 32);
    EXPECT_NE(blocks.vertex_buffer, 0u);
    ASSERT_EQ(blocks.blocks.size(), 500u);
    for (const Effects::Block& b : blocks.blocks) {
        EXPECT_LE(std::hypot(b.x - 0, b.y - 2), blocks.radius + 1e-5f);
        EXPECT_EQ(b.z, 1.0f);
        EXPECT_GE(b.speed, 0.05f);
        EXPECT_LE(b.speed, 0.15f + 1e-6f);
        EXPECT_GE(b.spin, 0.1f);
        EXPECT_LE(b.spin, 5.0f + 1e-6f);
    }
}

TEST(ZeldaBlocks, ABlockRisesAndReturnsEveryOneOverSpeed) {
    effects_test_setup(64, 64);
    Effects::ZeldaBlocks blocks;
    blocks.init(50, 0.1f, point(0, 0, 0), point(1, 1, 2));
    const float t = 3.3f;
    for (unsigned i = 0; i < blocks.count; ++i) {
        const Effects::Block& b = blocks.blocks[i];
        SCOPED_TRACE(i);
        blocks.update(t);
        float z = written_position(blocks, i)[2];
        EXPECT_NEAR(z, t * b.speed * 2, 1e-4f);  // rising from z0 = 0 at 2 per rise
        blocks.update(t + 1 / b.speed);
        EXPECT_NEAR(written_position(blocks, i)[2], z, 1e-4f);
        blocks.update(t + 0.5f / b.speed);
        EXPECT_NEAR(written_position(blocks, i)[2], z + 1, 1e-4f);  // half a rise later
    }
    // The angle formula at t = 0 takes its limit.
    EXPECT_FLOAT_EQ(Effects::zeldablocks_angle(0, 3), 1.0f);
    EXPECT_FLOAT_EQ(Effects::zeldablocks_angle(1, 2), 2 + std::sin(2.0f) / 2);
    blocks.update(0);
    for (const Effects::Block& b : blocks.blocks) EXPECT_EQ(b.angle, 1.0f);
}

TEST(ZeldaBlocks, WithZ1BelowZ0EveryBlockIsPlacedAnewEachFrame) {
    effects_test_setup(64, 64);
    Effects::ZeldaBlocks blocks;
    blocks.init(100, 0.1f, point(0, 0, 1), point(10, 10, 0));
    std::vector<float> last_x(blocks.count, 0), last_y(blocks.count, 0);
    for (int frame = 0; frame < 3; ++frame) {
        blocks.update(0.5f * frame);
        int moved = 0;
        for (unsigned i = 0; i < blocks.count; ++i) {
            const float* p = written_position(blocks, i);
            EXPECT_GT(p[2], 0.0f);  // above z1
            EXPECT_LE(std::hypot(p[0] - 5, p[1] - 5), blocks.radius + 1e-4f);
            moved += p[0] != last_x[i] || p[1] != last_y[i];
            last_x[i] = p[0];
            last_y[i] = p[1];
        }
        EXPECT_EQ(moved, int(blocks.count));
    }
}

// One block seen by a camera turned about an odd axis: whatever the turn,
// its picture is an upright rectangle of height `size` and width
// size * |cos(angle + 45 degrees)|, with the texcoords' spin.
TEST(ZeldaBlocks, BlocksFaceTheCamera) {
    const int SIZE = 256;
    for (float turn : {0.0f, 50.0f, 120.0f}) {
        SCOPED_TRACE(turn);
        effects_test_setup(SIZE, SIZE);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glRotatef(turn, 1, 0.3f, 0.2f);
        Effects::ZeldaBlocks blocks;
        blocks.init(1, 0.5f, point(0, 0, 0), point(0, 0, 1));  // a disc of radius 0: x = y = 0
        blocks.blocks[0].spin = 1;  // angle 0.7 + sin(0.7) / 0.7: about 3/4 of the full width
        blocks.blocks[0].speed = 0.1f;
        blocks.render(0.7f);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(GLuint(current), GLuint(blocks.program.program));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

        Picture p = read_picture(SIZE, SIZE);
        int x0 = INT_MAX, x1 = -1, y0 = INT_MAX, y1 = -1, dark = 0;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
                if (p.brightness(x, y) < 3 * 128) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                    ++dark;
                }
        const float angle = blocks.blocks[0].angle;
        const float width = 0.5f * std::fabs(std::cos(angle + float(M_PI) / 4)) * SIZE / 2;
        const float height = 0.5f * SIZE / 2;
        ASSERT_GT(dark, 0);
        EXPECT_NEAR(y1 - y0 + 1, height, 2);
        EXPECT_NEAR(x1 - x0 + 1, width, 2);
        // Filled: an upright rectangle, not a turned or foreshortened square.
        EXPECT_NEAR(dark, (x1 - x0 + 1) * (y1 - y0 + 1), 0.03 * dark + 4);
    }
}
