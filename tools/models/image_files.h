// Texture files of the model maker: a drawn canvas written as PNG, TGA
// (uncompressed type 2 or run-length type 10), BMP (24-bit) or JPEG.
//
// Orientation: the program's loaders put the bottom row of a picture at
// texture row 0 (PNG and JPEG rows are turned over; TGA and BMP are written
// bottom row first, their usual origin), so v = 0 is the bottom edge.
#pragma once

#include <string>

#include "tools/images/canvas.h"

enum ImageFormat { IMAGE_PNG, IMAGE_TGA, IMAGE_TGA_RLE, IMAGE_BMP, IMAGE_JPEG };

// Writes the canvas (composited over black, alpha dropped) as `format`.
// Fatal (message, exit 1) when the file cannot be written.
void image_write(const std::string& path, const Canvas& canvas, ImageFormat format);
