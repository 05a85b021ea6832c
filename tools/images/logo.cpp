// The loading screen's logo: the wordmark "ZENTROLU" in chrome blue with a
// dark outline, a soft glow and an underline, on a transparent 4:1 canvas.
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
    const Rgba glow_colour = {0.15f, 0.6f, 1.0f, 0.85f};
    const Rgba outline_colour = {0.01f, 0.04f, 0.14f, 1.0f};
    const Rgba rule_colour = {0.55f, 0.9f, 1.0f, 1.0f};
    for (int y = 0; y < LOGO_HEIGHT; y++) {
        float t = std::min(1.0f, std::max(0.0f, float(y - cap_line) / float(cap_height)));
        Rgba fill = chrome(t);
        for (int x = 0; x < LOGO_WIDTH; x++) {
            canvas.blend(x, y, glow_colour, glow.at(x, y));
            canvas.blend(x, y, outline_colour, outline.at(x, y));
            canvas.blend(x, y, rule_colour, rule.at(x, y));
            canvas.blend(x, y, fill, letters.at(x, y));
        }
    }
    return canvas;
}
