// Common set-up of the effect tests: a GL context with a known state, the
// picture read back as pixels and PNG files, a test picture as a texture,
// and small Ogg streams made at test time.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "util/texture/texture.h"

// Working folder at the source tree (shaders under data/effects/), loose
// data, a window of width x height with a black picture and a neutral state.
void effects_test_setup(int width, int height);

// Death tests that need a GL context run in a re-executed child.
void use_threadsafe_death_tests();

// RGBA pixels of the bound framebuffer's rectangle, bottom row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[4 * (size_t(y) * width + x)]; }
    int brightness(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; }
};
Picture read_picture(int width, int height);

// Writes the picture as an RGB PNG (top row first) under the build folder's
// "effects-shots" and returns the path.
std::string write_picture_png(const Picture& picture, const char* name);

// A width x height RGB texture from a function of the texel (x, y, bottom
// row first) filling r, g, b.
Texture make_texture(int width, int height, void (*texel)(int x, int y, unsigned char* rgb));

// The test picture: a grey checkerboard with a red, a green and a blue bar.
void test_picture_texel(int x, int y, unsigned char* rgb);

// An Ogg Vorbis file of `seconds` of 44.1 kHz stereo with both channels
// sin(2 pi hz t) * amplitude (amplitude 0: silence), made with ffmpeg in a
// private temporary folder; returns its path ("" when ffmpeg failed).
std::string make_test_ogg(const char* name, double hz, double amplitude, double seconds);
