// The ASCII engine: a text-mode picture store (character chart, 640 x 600
// target, screen buffer, 16-colour palette, four 80 x 50 logo pictures).
// Created once at start-up; its viewport follows the window by the letterbox
// rule. Owns its target; the chart texture is held by value.
#pragma once

#include <string>
#include <vector>

#include "util/texture/texture.h"

struct Fbo;

struct AsciiColor {
    float r, g, b, a;
};

class AsciiEngine {
public:
    enum { COLUMNS = 80, ROWS = 50, SCREEN_BYTES = 12000, PICTURE_COUNT = 4 };

    // Loads the chart ("Failed to load texture!" when it is missing) and
    // creates the target.
    AsciiEngine();

    // Stores the letterboxed picture area of a window w x h at aspect a.
    void set_viewport(int width, int height, float aspect);

    Texture chart;
    Fbo* target = nullptr;
    unsigned char screen[SCREEN_BYTES];
    AsciiColor palette[16];
    int viewport_x = 1, viewport_y = 1, viewport_width = 1, viewport_height = 1;
    // Each picture: 50 rows of exactly 80 characters; '.' is an empty cell.
    std::vector<std::string> pictures[PICTURE_COUNT];
};
