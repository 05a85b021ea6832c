// PNG writing with libpng's setjmp error handling.
#include "util/texture/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

// Writes a picture to disk row by row through libpng, with each failure path releasing the libpng
// structs and closing the file before returning false.
bool png_write_file(const char* path, int width, int height, int channels,
                    const unsigned char* pixels) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
    FILE* fp = fopen(path, "wb");
    if (!fp) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        fclose(fp);
        return false;
    }
    // A libpng error in any call below jumps back here with a nonzero value, so this must be set
    // before the first of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(pixels + stride * y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show up only here and must count as
    // failure.
    return fclose(fp) == 0;
}
