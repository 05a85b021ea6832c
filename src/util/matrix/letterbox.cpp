// The letterbox rule.
#include "util/matrix/letterbox.h"

// Fits the picture to the window's height or width and centres the rest: 1000 x 1000 at aspect 2
// gives 1000 x 500, left 0, bottom 250.
Letterbox letterbox(int w, int h, float aspect) {
    const double a = aspect;
    const double ratio = static_cast<double>(w) / static_cast<double>(h == 0 ? 1 : h);
    Letterbox box;
    if (ratio > a) {
        box.width = static_cast<int>(static_cast<double>(h) * a);
        box.height = h;
    } else {
        box.width = w;
        box.height = static_cast<int>(static_cast<double>(w) / a);
    }
    box.left = (w - box.width) / 2;
    box.bottom = (h - box.height) / 2;
    return box;
}
