// Drawing surfaces for the production's image maker: coverage masks,
// straight-alpha RGBA canvases, FreeType glyph rendering and a PNG writer.
// Everything is deterministic: the same font file gives the same bytes.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

// A single-channel coverage mask, 0..1, row 0 at the top.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> v;
    Mask(int w, int h) : width(w), height(h), v(size_t(w) * h, 0.0f) {}
    float& at(int x, int y) { return v[size_t(y) * width + x]; }
    float get(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : v[size_t(y) * width + x];
    }
};

// Colour with straight alpha, each channel 0..1.
struct Rgba {
    float r, g, b, a;
};

// An RGBA canvas with straight alpha, row 0 at the top, starting fully
// transparent.
struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgba> px;
    Canvas(int w, int h) : width(w), height(h), px(size_t(w) * h, Rgba{0, 0, 0, 0}) {}
    Rgba& at(int x, int y) { return px[size_t(y) * width + x]; }
    // Composites `colour` with the extra opacity `coverage` over the pixel.
    void blend(int x, int y, Rgba colour, float coverage);
};

// Dilation by a disc of `radius` pixels (the largest coverage within it).
Mask mask_dilate(const Mask& m, float radius);
// A box blur of the given radius, applied `passes` times (about Gaussian).
Mask mask_blur(const Mask& m, int radius, int passes);

// Opens a face from a font file; fatal (message and exit 1) when it cannot.
FT_Face font_open(FT_Library library, const char* path);

// Renders one glyph (an anti-aliased coverage, or 1-bit when `mono`) with
// its origin (pen position on the baseline) at (x, y), adding it into the
// mask. False when the face has no glyph for `code`.
bool glyph_draw(FT_Face face, unsigned long code, int x, int y, bool mono, Mask* mask);

// Draws `text` with the pen starting at (x, baseline) and `tracking` extra
// pixels between letters, kerning included, into `mask`; with a null mask
// it only measures. Returns the width from the first pen position to the
// last glyph's advance.
int text_draw(FT_Face face, const std::string& text, int x, int baseline, int tracking, Mask* mask);

// Writes an 8-bit RGBA PNG; fatal (message and exit 1) on failure.
void png_write(const char* path, const Canvas& canvas);
