// TGA images: uncompressed (type 2) and run-length encoded (type 10)
// true-colour, 24 or 32 bits per pixel.
#pragma once

#include <cstdio>

#include "util/texture/image.h"

// Decodes the stream from its current position. Pixels are taken in file
// order (the origin flag is ignored) and turned from BGR(A) into RGB(A).
bool tga_read(FILE* fp, Image* image);
