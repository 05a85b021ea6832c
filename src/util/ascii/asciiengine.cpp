// The ASCII engine's construction and viewport.
#include "util/ascii/asciiengine.h"

#include <cstring>

#include "util/matrix/letterbox.h"
#include "util/ascii/ascii_pictures.h"
#include "util/fbo/fbo.h"
#include "util/util/fatal.h"

namespace {
// The 16-colour text-mode palette.
const AsciiColor text_mode_palette[16] = {
    {0, 0, 0, 1},       {0, 0, 0.5f, 1},    {0, 0.5f, 0, 1},       {0, 0.5f, 0.5f, 1},
    {0.5f, 0, 0, 1},    {0.5f, 0, 0.5f, 1}, {0.5f, 0.5f, 0, 1},    {0.75f, 0.75f, 0.75f, 1},
    {0.5f, 0.5f, 0.5f, 1}, {0, 0, 1, 1},    {0, 1, 0, 1},          {0, 1, 1, 1},
    {1, 0, 0, 1},       {1, 0, 1, 1},       {1, 1, 0, 1},          {1, 1, 1, 1}};
}  // namespace

// Needs a current GL context, since it loads a texture. The chart comes first, so a missing image
// ends the program before the target is made.
AsciiEngine::AsciiEngine() {
    if (!chart.load("data/common/images/asciichart.png", false, GL_NEAREST, false, GL_NEAREST)) {
        chart.release();
        FATAL("Failed to load texture!");
    }
    target = new Fbo(640, 600);
    memset(screen, 0, sizeof(screen));
    // The palette is copied, so changing an engine's colours leaves the constant table as it was.
    memcpy(palette, text_mode_palette, sizeof(palette));
    for (int p = 0; p < PICTURE_COUNT; ++p) {
        // Each row pointer becomes a string of its own, so the pictures can be edited without
        // touching the built-in ones.
        pictures[p].assign(ascii_pictures[p], ascii_pictures[p] + ROWS);
    }
}

// The stored size is that of the picture inside the window, not of the window itself.
void AsciiEngine::set_viewport(int width, int height, float aspect) {
    Letterbox box = letterbox(width, height, aspect);
    viewport_x = box.left;
    viewport_y = box.bottom;
    viewport_width = box.width;
    viewport_height = box.height;
}
