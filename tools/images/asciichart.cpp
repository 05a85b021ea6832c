// The ASCII engine's character chart: the 256 characters of the PC text-mode
// code page 437 in a 16 x 16 grid, character code c in column c % 16 and
// row c / 16 counted from the top. Each cell is 8 x 12 pixels, the cell of
// the engine's 80 x 50 text screen on its 640 x 600 target, so the chart is
// sampled texel for texel with nearest filtering. Glyphs are white; alpha
// (and the grey level) is the coverage, so the chart works as a mask for
// any foreground colour.
//
// Letters, digits and symbols come from the font through FreeType (1-bit
// hinted rendering: crisp at this size). Line-drawing and block characters
// are drawn geometrically so that neighbouring cells join without gaps.
#include "images.h"

namespace {

const int CELL_WIDTH = 8, CELL_HEIGHT = 12;
const int CHART_COLUMNS = 16, CHART_ROWS = 16;
const int GLYPH_PIXEL_SIZE = 12;
const int GLYPH_BASELINE = 9;  // pixels from the cell's top to the baseline
const int CENTRE_X = 3, CENTRE_Y = 5;  // where single lines run

// Code page 437 in Unicode.
const unsigned short CP437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC,
    0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF,
    0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
    0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Arms of a box-drawing character: 0 none, 1 single line, 2 double line.
struct BoxArms {
    unsigned short code;
    unsigned char up, down, left, right;
};

const BoxArms BOX_ARMS[] = {
    {0x2500, 0, 0, 1, 1}, {0x2502, 1, 1, 0, 0}, {0x250C, 0, 1, 0, 1}, {0x2510, 0, 1, 1, 0},
    {0x2514, 1, 0, 0, 1}, {0x2518, 1, 0, 1, 0}, {0x251C, 1, 1, 0, 1}, {0x2524, 1, 1, 1, 0},
    {0x252C, 0, 1, 1, 1}, {0x2534, 1, 0, 1, 1}, {0x253C, 1, 1, 1, 1}, {0x2550, 0, 0, 2, 2},
    {0x2551, 2, 2, 0, 0}, {0x2552, 0, 1, 0, 2}, {0x2553, 0, 2, 0, 1}, {0x2554, 0, 2, 0, 2},
    {0x2555, 0, 1, 2, 0}, {0x2556, 0, 2, 1, 0}, {0x2557, 0, 2, 2, 0}, {0x2558, 1, 0, 0, 2},
    {0x2559, 2, 0, 0, 1}, {0x255A, 2, 0, 0, 2}, {0x255B, 1, 0, 2, 0}, {0x255C, 2, 0, 1, 0},
    {0x255D, 2, 0, 2, 0}, {0x255E, 1, 1, 0, 2}, {0x255F, 2, 2, 0, 1}, {0x2560, 2, 2, 0, 2},
    {0x2561, 1, 1, 2, 0}, {0x2562, 2, 2, 1, 0}, {0x2563, 2, 2, 2, 0}, {0x2564, 0, 1, 2, 2},
    {0x2565, 0, 2, 1, 1}, {0x2566, 0, 2, 2, 2}, {0x2567, 1, 0, 2, 2}, {0x2568, 2, 0, 1, 1},
    {0x2569, 2, 0, 2, 2}, {0x256A, 1, 1, 2, 2}, {0x256B, 2, 2, 1, 1}, {0x256C, 2, 2, 2, 2},
};

void set(Mask* m, int x0, int y0, int x, int y, float v) {
    if (x < 0 || y < 0 || x >= CELL_WIDTH || y >= CELL_HEIGHT) return;
    m->at(x0 + x, y0 + y) = v;
}

// Double arms are 3-pixel bands with their centre line cleared; single arms
// are 1-pixel lines drawn last. Each arm reaches past the centre as far as
// the perpendicular arms' outer lines, so corners and junctions close.
void draw_box(const BoxArms& b, Mask* m, int x0, int y0) {
    int across_v = (b.up == 2 || b.down == 2) ? 1 : 0;    // half-width of the vertical arms
    int across_h = (b.left == 2 || b.right == 2) ? 1 : 0;  // half-width of the horizontal arms
    struct Span {
        int weight;
        bool horizontal;
        int from, to;  // along the arm
    };
    const Span spans[4] = {
        {b.left, true, 0, CENTRE_X + across_v},
        {b.right, true, CENTRE_X - across_v, CELL_WIDTH - 1},
        {b.up, false, 0, CENTRE_Y + across_h},
        {b.down, false, CENTRE_Y - across_h, CELL_HEIGHT - 1},
    };
    for (int pass = 0; pass < 3; pass++) {
        for (const Span& s : spans) {
            if (s.weight == 0 || (pass < 2) != (s.weight == 2)) continue;
            for (int t = s.from; t <= s.to; t++) {
                for (int d = -1; d <= 1; d++) {
                    if (pass == 0 || (pass == 1 && d == 0) || (pass == 2 && d == 0)) {
                        float v = pass == 1 ? 0.0f : 1.0f;
                        if (s.horizontal)
                            set(m, x0, y0, t, CENTRE_Y + d, v);
                        else
                            set(m, x0, y0, CENTRE_X + d, t, v);
                    }
                }
            }
        }
    }
}

// Blocks and shades; false for other characters.
bool draw_block(unsigned short code, Mask* m, int x0, int y0) {
    for (int y = 0; y < CELL_HEIGHT; y++) {
        for (int x = 0; x < CELL_WIDTH; x++) {
            bool on;
            switch (code) {
                case 0x2588: on = true; break;                              // full block
                case 0x2584: on = y >= CELL_HEIGHT / 2; break;              // lower half
                case 0x2580: on = y < CELL_HEIGHT / 2; break;               // upper half
                case 0x258C: on = x < CELL_WIDTH / 2; break;                // left half
                case 0x2590: on = x >= CELL_WIDTH / 2; break;               // right half
                case 0x2591: on = x % 2 == 0 && y % 2 == 0; break;          // light shade, 1/4
                case 0x2592: on = (x + y) % 2 == 0; break;                  // medium shade, 1/2
                case 0x2593: on = !(x % 2 == 1 && y % 2 == 1); break;       // dark shade, 3/4
                default: return false;
            }
            if (on) m->at(x0 + x, y0 + y) = 1.0f;
        }
    }
    return true;
}

}  // namespace

Canvas make_ascii_chart(FT_Face face) {
    FT_Set_Pixel_Sizes(face, 0, GLYPH_PIXEL_SIZE);
    Mask mask(CELL_WIDTH * CHART_COLUMNS, CELL_HEIGHT * CHART_ROWS);
    for (int c = 0; c < 256; c++) {
        int x0 = (c % CHART_COLUMNS) * CELL_WIDTH, y0 = (c / CHART_COLUMNS) * CELL_HEIGHT;
        unsigned short code = CP437[c];
        if (code == 0x0000 || code == 0x0020 || code == 0x00A0) continue;
        bool drawn = draw_block(code, &mask, x0, y0);
        for (const BoxArms& b : BOX_ARMS) {
            if (b.code == code) {
                draw_box(b, &mask, x0, y0);
                drawn = true;
            }
        }
        if (drawn) continue;
        // A glyph goes into a cell-sized mask first so it cannot spill into
        // its neighbours; it is centred on the cell by its advance.
        Mask cell(CELL_WIDTH, CELL_HEIGHT);
        FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO)) continue;
        int advance = int(face->glyph->advance.x >> 6);
        glyph_draw(face, code, (CELL_WIDTH - advance) / 2, GLYPH_BASELINE, true, &cell);
        for (int y = 0; y < CELL_HEIGHT; y++)
            for (int x = 0; x < CELL_WIDTH; x++) mask.at(x0 + x, y0 + y) = cell.at(x, y);
    }

    Canvas canvas(mask.width, mask.height);
    for (int y = 0; y < mask.height; y++) {
        for (int x = 0; x < mask.width; x++) {
            float c = mask.at(x, y);
            canvas.at(x, y) = Rgba{c, c, c, c};
        }
    }
    return canvas;
}
