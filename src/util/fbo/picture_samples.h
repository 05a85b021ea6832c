// How many samples per pixel the show's picture is drawn with, from what the
// viewer asked for and what the OpenGL driver offers. No GL calls: the
// caller reads the driver's limits.
#pragma once

#include <string>

struct PictureSamples {
    int samples = 0;      // samples per pixel to draw with; 0: no anti-aliasing
    std::string notice;   // one line for the viewer when the choice differs from the ask, else ""
};

// asked: the setup's multisample count (0 for none). has_targets: the
// driver has multisampled renderbuffers and framebuffer blits. max_samples:
// its GL_MAX_SAMPLES. A count above the driver's largest is drawn with the
// largest (more smoothing than none is closer to what was asked); a driver
// without multisampled targets draws without anti-aliasing.
PictureSamples choose_picture_samples(int asked, bool has_targets, int max_samples);
