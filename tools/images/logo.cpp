// The loading screen's logo: the wordmark "ZENTROLU" in chrome blue with a
// dark outline, a soft glow and an underline, on a transparent 4:1 canvas;
// and the program's icon in the same style: the wordmark's initial on a dark
// rounded tile.
#include "images.h"

#include <algorithm>
#include <cmath>

namespace {

const int LOGO_WIDTH = 1024, LOGO_HEIGHT = 256;
const int LOGO_PIXEL_SIZE = 136;  // em size of the wordmark
const int LOGO_TRACKING = 14;     // extra pixels between letters

Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Chrome fill by height within the letters (0 at the cap line, 1 at the
// baseline): a bright sky above a horizon, a darker sea below that brightens
// towards the baseline.
Rgba chrome(float t) {
    const Rgba sky_top = {0.93f, 0.98f, 1.0f, 1}, sky_bottom = {0.45f, 0.78f, 1.0f, 1};
    const Rgba sea_top = {0.05f, 0.22f, 0.55f, 1}, sea_bottom = {0.35f, 0.85f, 1.0f, 1};
    const float horizon = 0.52f;
    if (t < horizon) return mix(sky_top, sky_bottom, t / horizon);
    return mix(sea_top, sea_bottom, (t - horizon) / (1.0f - horizon));
}

// Colours shared by the wordmark and the icon.
const Rgba GLOW_COLOUR = {0.15f, 0.6f, 1.0f, 0.85f};
const Rgba OUTLINE_COLOUR = {0.01f, 0.04f, 0.14f, 1.0f};
const Rgba RULE_COLOUR = {0.55f, 0.9f, 1.0f, 1.0f};

// Coverage (0..1, anti-aliased over one pixel) of the pixel centred at
// (px, py) by a square of side `side` at (left, top) with corners rounded to
// `radius`.
float rounded_square(float px, float py, float left, float top, float side, float radius) {
    float cx = left + side * 0.5f, cy = top + side * 0.5f;
    float half = side * 0.5f - radius;
    float dx = std::max(std::fabs(px - cx) - half, 0.0f);
    float dy = std::max(std::fabs(py - cy) - half, 0.0f);
    float distance = std::sqrt(dx * dx + dy * dy) - radius;  // < 0 inside
    return std::min(1.0f, std::max(0.0f, 0.5f - distance));
}

}  // namespace

Canvas make_logo(FT_Face face) {
    FT_Set_Pixel_Sizes(face, 0, LOGO_PIXEL_SIZE);
    const std::string word = "ZENTROLU";

    // Cap height from the glyph box of "Z", to centre the block vertically.
    FT_Load_Char(face, 'Z', FT_LOAD_TARGET_LIGHT);
    int cap_height = int(face->glyph->metrics.horiBearingY >> 6);
    const int rule_gap = 26, rule_thickness = 3;
    int block = cap_height + rule_gap + rule_thickness;
    int baseline = (LOGO_HEIGHT - block) / 2 + cap_height;
    int cap_line = baseline - cap_height;
    int width = text_draw(face, word, 0, 0, LOGO_TRACKING, nullptr);
    int left = (LOGO_WIDTH - width) / 2;

    Mask letters(LOGO_WIDTH, LOGO_HEIGHT);
    text_draw(face, word, left, baseline, LOGO_TRACKING, &letters);

    // The underline: full strength in the middle, fading out to both ends.
    Mask rule(LOGO_WIDTH, LOGO_HEIGHT);
    int rule_top = baseline + rule_gap;
    for (int x = left; x < left + width; x++) {
        float u = float(x - left) / float(width);
        float strength = std::sin(u * 3.14159265f);
        for (int y = rule_top; y < rule_top + rule_thickness; y++) rule.at(x, y) = strength;
    }

    Mask shape(LOGO_WIDTH, LOGO_HEIGHT);
    for (size_t i = 0; i < shape.v.size(); i++) shape.v[i] = std::max(letters.v[i], rule.v[i]);
    Mask outline = mask_dilate(shape, 4.0f);
    Mask glow = mask_blur(mask_dilate(shape, 6.0f), 6, 3);

    Canvas canvas(LOGO_WIDTH, LOGO_HEIGHT);
    for (int y = 0; y < LOGO_HEIGHT; y++) {
        float t = std::min(1.0f, std::max(0.0f, float(y - cap_line) / float(cap_height)));
        Rgba fill = chrome(t);
        for (int x = 0; x < LOGO_WIDTH; x++) {
            canvas.blend(x, y, GLOW_COLOUR, glow.at(x, y));
            canvas.blend(x, y, OUTLINE_COLOUR, outline.at(x, y));
            canvas.blend(x, y, RULE_COLOUR, rule.at(x, y));
            canvas.blend(x, y, fill, letters.at(x, y));
        }
    }
    return canvas;
}

Canvas make_icon(FT_Face face, int size) {
    const float s = float(size);
    // Every length is a fraction of the icon's side, with at least one pixel
    // where a thinner stroke would vanish at 16 x 16.
    const int pixel_size = int(std::lround(s * 0.6f));
    const int rule_gap = std::max(1, int(std::lround(s * 0.06f)));
    const int rule_thickness = std::max(1, int(std::lround(s * 0.035f)));
    const float outline_radius = std::max(1.0f, s * 0.02f);
    const int glow_radius = int(std::lround(s * 0.025f));

    FT_Set_Pixel_Sizes(face, 0, pixel_size);
    FT_Load_Char(face, 'Z', FT_LOAD_TARGET_LIGHT);
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    int cap_height = int(m.horiBearingY >> 6);
    int glyph_width = int(m.width >> 6);
    int block = cap_height + rule_gap + rule_thickness;
    int baseline = (size - block) / 2 + cap_height;
    int cap_line = baseline - cap_height;
    int left = (size - glyph_width) / 2 - int(m.horiBearingX >> 6);

    Mask letter(size, size);
    glyph_draw(face, 'Z', left, baseline, false, &letter);

    Mask rule(size, size);
    int rule_left = (size - glyph_width) / 2, rule_top = baseline + rule_gap;
    for (int x = rule_left; x < rule_left + glyph_width; x++) {
        float u = (float(x - rule_left) + 0.5f) / float(glyph_width);
        float strength = std::sin(u * 3.14159265f);
        for (int y = rule_top; y < rule_top + rule_thickness && y < size; y++) rule.at(x, y) = strength;
    }

    Mask shape(size, size);
    for (size_t i = 0; i < shape.v.size(); i++) shape.v[i] = std::max(letter.v[i], rule.v[i]);
    Mask outline = mask_dilate(shape, outline_radius);
    Mask glow = mask_blur(mask_dilate(shape, outline_radius * 1.5f), glow_radius, 3);

    // The tile: deep blue, darker towards the bottom, with a thin rim in the
    // glow's colour so it stands apart from dark desktops.
    const float margin = size >= 32 ? s / 32.0f : 0.0f;
    const float side = s - 2.0f * margin, radius = s * 0.18f;
    const float rim = std::max(1.0f, s / 64.0f);
    const Rgba tile_top = {0.04f, 0.10f, 0.26f, 1.0f}, tile_bottom = {0.01f, 0.03f, 0.10f, 1.0f};
    const Rgba rim_colour = {0.15f, 0.6f, 1.0f, 0.6f};

    Canvas canvas(size, size);
    for (int y = 0; y < size; y++) {
        float t = std::min(1.0f, std::max(0.0f, float(y - cap_line) / float(cap_height)));
        Rgba fill = chrome(t);
        Rgba tile = mix(tile_top, tile_bottom, (float(y) + 0.5f) / s);
        for (int x = 0; x < size; x++) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float outer = rounded_square(px, py, margin, margin, side, radius);
            float inner = rounded_square(px, py, margin + rim, margin + rim, side - 2.0f * rim,
                                         std::max(0.0f, radius - rim));
            canvas.blend(x, y, rim_colour, outer);
            canvas.blend(x, y, tile, inner);
            canvas.blend(x, y, GLOW_COLOUR, glow.at(x, y) * inner);
            canvas.blend(x, y, OUTLINE_COLOUR, outline.at(x, y));
            canvas.blend(x, y, RULE_COLOUR, rule.at(x, y));
            canvas.blend(x, y, fill, letter.at(x, y));
        }
    }
    return canvas;
}
