// JPEG images (baseline and progressive), through libjpeg, delivered as
// 32-bit RGBA with alpha 255.
#pragma once

#include <cstdio>

#include "util/texture/image.h"

// Decodes the stream from its current position. A libjpeg error prints the
// library's message on standard error and makes the read fail; it never
// ends the process.
bool jpg_read(FILE* fp, Image* image);
