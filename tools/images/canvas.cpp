// Masks, canvases, glyphs and PNG output for the image maker.
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Prints the message with the path and ends the process, so code after a failed check needs no
// error branch of its own.
[[noreturn]] void fail(const char* what, const char* path) {
    fprintf(stderr, "pluvos-make-images: %s %s\n", what, path);
    exit(1);
}

// Clamps before scaling, so sums slightly outside 0..1 cannot wrap around in the byte. Rounds to
// nearest: 0.5 gives 127.5, which becomes 128.
unsigned char to_byte(float v) {
    v = std::min(1.0f, std::max(0.0f, v));
    return (unsigned char)std::lround(v * 255.0f);
}

}  // namespace

// Source-over for straight alpha: colours are weighted by their alphas, then divided by the
// resulting alpha. Half-opaque white over opaque black gives 0.5 grey at alpha 1; over a
// transparent pixel it stays white at alpha 0.5. Pixels off the canvas are ignored.
void Canvas::blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float a = std::min(1.0f, std::max(0.0f, c.a * coverage));
    // Also keeps out_a above zero for the divisions below.
    if (a <= 0.0f) return;
    Rgba& d = at(x, y);
    float out_a = a + d.a * (1.0f - a);
    d.r = (c.r * a + d.r * d.a * (1.0f - a)) / out_a;
    d.g = (c.g * a + d.g * d.a * (1.0f - a)) / out_a;
    d.b = (c.b * a + d.b * d.a * (1.0f - a)) / out_a;
    d.a = out_a;
}

Mask mask_dilate(const Mask& m, float radius) {
    Mask out(m.width, m.height);
    // Rounding up is enough reach: one pixel beyond r, the edge weight is already zero. With
    // radius 4 the weight is 1 up to distance 3.5, 0.5 at 4 and 0 from 4.5 on.
    int r = int(std::ceil(radius));
    for (int y = 0; y < m.height; y++) {
        for (int x = 0; x < m.width; x++) {
            float best = 0.0f;
            for (int dy = -r; dy <= r; dy++) {
                for (int dx = -r; dx <= r; dx++) {
                    // Soft edge of the disc keeps the outline anti-aliased.
                    float edge = std::min(1.0f, std::max(0.0f, radius + 0.5f - std::sqrt(float(dx * dx + dy * dy))));
                    best = std::max(best, m.get(x + dx, y + dy) * edge);
                }
            }
            out.at(x, y) = best;
        }
    }
    return out;
}

// Each pass blurs rows from a into b, then columns from b back into a, so the result ends in a.
// Radius 0 or no passes returns the mask unchanged, as happens for the glow of a 16-pixel icon.
Mask mask_blur(const Mask& m, int radius, int passes) {
    Mask a = m;
    Mask b(m.width, m.height);
    // The divisor stays the full window width at the borders, where get() supplies zeros, so
    // coverage fades there.
    float n = float(2 * radius + 1);
    for (int p = 0; p < passes; p++) {
        for (int y = 0; y < a.height; y++) {
            for (int x = 0; x < a.width; x++) {
                float s = 0.0f;
                for (int k = -radius; k <= radius; k++) s += a.get(x + k, y);
                b.at(x, y) = s / n;
            }
        }
        for (int y = 0; y < a.height; y++) {
            for (int x = 0; x < a.width; x++) {
                float s = 0.0f;
                for (int k = -radius; k <= radius; k++) s += b.get(x, y + k);
                a.at(x, y) = s / n;
            }
        }
    }
    return a;
}

FT_Face font_open(FT_Library library, const char* path) {
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face)) fail("cannot open font", path);
    return face;
}

// Needs the pixel size set on the face beforehand. The glyph stays loaded in the face's slot,
// where text_draw reads its advance.
bool glyph_draw(FT_Face face, unsigned long code, int x, int y, bool mono, Mask* mask) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return false;
    FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    if (FT_Load_Glyph(face, index, flags)) return false;
    FT_Bitmap& bm = face->glyph->bitmap;
    int left = x + face->glyph->bitmap_left;
    // bitmap_top counts upwards from the baseline while mask rows count down, hence the
    // subtraction: baseline 9 and bitmap_top 8 start at row 1.
    int top = y - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bm.rows; row++) {
        // Rows are pitch bytes apart, which may exceed the width or be negative, so the product
        // must stay signed.
        const unsigned char* src = bm.buffer + int(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; col++) {
            // Mono bitmaps pack eight pixels per byte, leftmost in the high bit: column 10 is byte
            // 1, shifted right by 5.
            float c = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col / 8] >> (7 - col % 8)) & 1)
                                                          : src[col] / 255.0f;
            int px = left + int(col), py = top + int(row);
            if (px < 0 || py < 0 || px >= mask->width || py >= mask->height) continue;
            mask->at(px, py) = std::min(1.0f, mask->at(px, py) + c);
        }
    }
    return true;
}

// Each byte of the text is taken as one character code, so multi-byte encodings are not decoded.
int text_draw(FT_Face face, const std::string& text, int x, int baseline, int tracking, Mask* mask) {
    int pen = x;
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned long code = (unsigned char)text[i];
        FT_UInt index = FT_Get_Char_Index(face, code);
        // Kerning moves the pen before the glyph is placed. Offsets and advances are in 1/64
        // pixel, hence the shifts by 6.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += int(k.x >> 6);
        }
        bool loaded = mask ? glyph_draw(face, code, pen, baseline, false, mask)
                           : !FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT);
        if (loaded) pen += int(face->glyph->advance.x >> 6);
        // No tracking follows the last letter: eight letters at 14 pixels add 98.
        if (i + 1 < text.size()) pen += tracking;
        previous = index;
    }
    return pen - x;
}

void png_write(const char* path, const Canvas& canvas) {
    FILE* fp = fopen(path, "wb");
    if (!fp) fail("cannot write", path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here with a non-zero value. The info test comes first
    // because png itself may be null when info is.
    if (!info || setjmp(png_jmpbuf(png))) fail("PNG encoding failed for", path);
    png_init_io(png, fp);
    png_set_IHDR(png, info, canvas.width, canvas.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(size_t(canvas.width) * 4);
    for (int y = 0; y < canvas.height; y++) {
        for (int x = 0; x < canvas.width; x++) {
            const Rgba& p = canvas.px[size_t(y) * canvas.width + x];
            // Fully transparent pixels carry black, so the file does not
            // depend on colour left over under zero alpha.
            bool clear = to_byte(p.a) == 0;
            row[4 * x + 0] = clear ? 0 : to_byte(p.r);
            row[4 * x + 1] = clear ? 0 : to_byte(p.g);
            row[4 * x + 2] = clear ? 0 : to_byte(p.b);
            row[4 * x + 3] = to_byte(p.a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may only show up here.
    if (fclose(fp) != 0) fail("cannot write", path);
}
