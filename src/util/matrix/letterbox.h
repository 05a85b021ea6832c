// The letterbox rule: where the picture of a fixed aspect ratio sits in a
// window of any shape. Every viewport of the demo is placed by this one rule.
#pragma once

struct Letterbox {
    int left, bottom;    // pixels from the window's lower-left corner
    int width, height;   // picture size in pixels
};

// For a window of w x h pixels and aspect a (the single-precision ratio):
// if w / h > a the picture is h * a by h, else w by w / a; products and
// quotients in double precision, truncated; centred with truncating halves.
// A height of 0 is taken as 1 for the ratio test only.
Letterbox letterbox(int window_width, int window_height, float aspect);
