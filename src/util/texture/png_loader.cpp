// PNG decoding with libpng: an error shows its message as a loader box and
// jumps back to the setjmp here; warnings print as libpng's default does.
#include "util/texture/png_loader.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>

namespace {

// Everything the decoder allocates, reachable after a jump.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
};

// libpng's error handler: the message as a loader box (so a reload can
// report it), then the jump back that libpng requires.
[[noreturn]] void png_error_box(png_structp png, png_const_charp message) {
    image_message("libpng error", message);
    png_longjmp(png, 1);
}

bool decode(PngRead* r, FILE* fp, Image* image) {
    png_structp png = r->png;
    png_infop info = r->info;
    png_init_io(png, fp);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int bit_depth = png_get_bit_depth(png, info);
    int colour_type = png_get_color_type(png, info);
    if (width == 0 || height == 0 || bit_depth > 8) {
        IMAGE_INVALID_INFORMATION();
        return false;
    }

    // Everything to 8-bit RGBA: palette to RGB, low grey depths to 8 bits,
    // a tRNS chunk to an alpha channel, grey to RGB, opaque alpha where the
    // image has none; interlaced passes are combined by libpng.
    if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        IMAGE_INVALID_INFORMATION();
        return false;
    }

    image->pixels = static_cast<unsigned char*>(malloc(size_t(width) * height * 4));
    r->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!image->pixels || !r->rows) {
        image_message("ERROR", "Could not allocate memory for image");
        return false;
    }
    image->width = width;
    image->height = height;
    image->bits_per_pixel = 32;

    // The file's first (top) row goes to the last row of the image.
    for (png_uint_32 y = 0; y < height; y++) r->rows[y] = image->pixels + size_t(height - 1 - y) * width * 4;
    png_read_image(png, r->rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool png_read(FILE* fp, Image* image) {
    *image = Image();
    PngRead* r = new PngRead();
    volatile bool ok = false;  // set between setjmp and a possible jump
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_box, nullptr);
    if (r->png) r->info = png_create_info_struct(r->png);
    if (!r->png || !r->info) {
        image_message("ERROR", "Could not allocate memory for image");
    } else if (setjmp(png_jmpbuf(r->png)) == 0) {
        ok = decode(r, fp, image);
    }
    png_destroy_read_struct(&r->png, &r->info, nullptr);
    free(r->rows);
    delete r;
    if (!ok) image_free(image);
    return ok;
}
