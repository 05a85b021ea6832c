// Shrinking a picture by a whole factor, each output pixel the mean of the
// factor x factor block of input pixels it covers: how a picture drawn
// larger becomes an anti-aliased picture of the size asked for.
#pragma once

// `src` holds `src_height` rows of `src_width` pixels of `channels` bytes
// each, no padding; `dst` receives (src_width / factor) x (src_height /
// factor) pixels in the same layout and row order. Leftover columns and
// rows (when a size is not a multiple of `factor`) are left out. Each byte is
// the rounded mean of its block. factor 1 copies.
void image_reduce(const unsigned char* src, int src_width, int src_height, int channels, int factor,
                  unsigned char* dst);

// The next mipmap level of a picture: (max(1, width / 2)) x (max(1, height /
// 2)) pixels, each the rounded mean of the 2 x 2 block at twice its place (a
// block past the last column or row takes that column or row again; an odd
// size leaves out its last column or row, as image_reduce does). For even
// sizes it equals image_reduce with factor 2.
void image_half_for_mipmap(const unsigned char* src, int width, int height, int channels, unsigned char* dst);
