// The choice of the picture's sample count.
#include "util/fbo/picture_samples.h"

#include <cstdio>

// Settles the sample count and the notice together: an ask of 1 or less returns 0 samples
// silently, a driver without targets or with a maximum below 2 returns 0 with a notice, and a
// larger ask is clamped, so 8 against a maximum of 4 gives 4 and a notice.
PictureSamples choose_picture_samples(int asked, bool has_targets, int max_samples) {
    PictureSamples out;
    if (asked <= 1) return out;
    char line[200];
    if (!has_targets || max_samples < 2) {
        snprintf(line, sizeof(line),
                 "Anti-aliasing: this OpenGL driver has no multisampled render targets; "
                 "drawing without anti-aliasing instead of %dx",
                 asked);
        out.notice = line;
        return out;
    }
    out.samples = asked;
    if (asked > max_samples) {
        out.samples = max_samples;
        snprintf(line, sizeof(line),
                 "Anti-aliasing: this OpenGL driver draws at most %d samples per pixel; "
                 "drawing with %dx instead of %dx",
                 max_samples, max_samples, asked);
        out.notice = line;
    }
    return out;
}
