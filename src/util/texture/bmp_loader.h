// BMP images: 24 bits per pixel, uncompressed, delivered as 32-bit RGBA.
#pragma once

#include <cstdio>

#include "util/texture/image.h"

// Decodes the stream from its start. Files this loader does not accept
// (other pixel sizes, compression, colour tables, premature end) fail
// silently.
bool bmp_read(FILE* fp, Image* image);
