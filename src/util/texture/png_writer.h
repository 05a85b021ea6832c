// Writes 8-bit RGBA or RGB pictures as PNG files (libpng).
#pragma once

// `pixels` holds `height` rows of `width` pixels with `channels` bytes each
// (3 = RGB, 4 = RGBA), top row first. Returns false if the file cannot be
// written.
bool png_write_file(const char* path, int width, int height, int channels,
                    const unsigned char* pixels);
