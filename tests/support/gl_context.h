// An OpenGL context for tests that draw: an SDL window (under Xvfb in CI)
// with GLEW initialised. The first call opens it; later calls reuse it and
// resize the window when another size is asked for.
#pragma once

void test_gl_context(int width = 256, int height = 256);

// Puts the context into a plain drawing state: no program, blending,
// culling, depth test, lighting or texturing; the window as target with a
// full viewport, identity matrices, white colour; cleared to transparent black.
void test_gl_clean_state(int width, int height);

// Reads the RGBA pixel at (x, y) of the current framebuffer, y = 0 at the
// bottom row.
struct TestPixel {
    unsigned char r, g, b, a;
};
TestPixel test_read_pixel(int x, int y);
