// The images the production's image maker draws.
#pragma once

#include "canvas.h"

// The loading screen's logo, 1024 x 256 with transparency; `face` is a bold
// sans-serif face.
Canvas make_logo(FT_Face face);

// The program's icon, `size` x `size` with transparent corners: the logo's
// initial in the same chrome, outline, glow and underline on a dark rounded
// tile. Drawn at each size rather than scaled, so small icons stay sharp.
Canvas make_icon(FT_Face face, int size);

// The ASCII engine's character chart from the production's monospaced face
// (see asciichart.cpp for the layout).
Canvas make_ascii_chart(FT_Face face);
