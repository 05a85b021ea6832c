// PNG images through libpng: every colour type, interlaced or not, palette
// and transparency applied, delivered as 8-bit RGBA (32 bits per pixel).
#pragma once

#include <cstdio>

#include "util/texture/image.h"

// Decodes the stream from its current position. Only 8 bits per channel
// are accepted once the format's expansions are applied (palette and
// 1, 2 and 4-bit grey become 8-bit); 16-bit images show "Invalid texture
// information". A libpng error (broken chunk, bad CRC of a critical chunk,
// truncated data) prints the library's message on standard error and makes
// the read fail; it never ends the process.
bool png_read(FILE* fp, Image* image);
