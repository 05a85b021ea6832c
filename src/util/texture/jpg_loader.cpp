// JPEG decoding with libjpeg's standard error manager, except that a fatal
// library error jumps back here (after printing its message) instead of
// exiting the process.
#include "util/texture/jpg_loader.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "jpeglib.h"

namespace {

struct JpegError {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer converts back
    jmp_buf jump;
};

// libjpeg's message goes out as a loader box (so a reload can report it)
// before the jump back.
void jpeg_error_jump(j_common_ptr cinfo) {
    JpegError* error = reinterpret_cast<JpegError*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    image_message("libjpeg error", message);
    longjmp(error->jump, 1);
}

// Everything the decoder allocates, reachable after a jump.
struct JpegRead {
    jpeg_decompress_struct cinfo;
    JpegError error;
    unsigned char* row = nullptr;
};

bool decode(JpegRead* r, FILE* fp, Image* image) {
    jpeg_decompress_struct* cinfo = &r->cinfo;
    jpeg_stdio_src(cinfo, fp);
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_width == 0 || cinfo->output_height == 0 || cinfo->output_components != 3) {
        IMAGE_INVALID_INFORMATION();
        return false;
    }

    unsigned width = cinfo->output_width, height = cinfo->output_height;
    image->pixels = static_cast<unsigned char*>(malloc(size_t(width) * height * 4));
    r->row = static_cast<unsigned char*>(malloc(size_t(width) * 3));
    if (!image->pixels || !r->row) {
        image_message("ERROR", "Could not allocate memory for image");
        return false;
    }
    image->width = width;
    image->height = height;
    image->bits_per_pixel = 32;

    // Scanlines come top row first; store them bottom row first.
    while (cinfo->output_scanline < height) {
        unsigned y = cinfo->output_scanline;
        JSAMPROW rows[1] = {r->row};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
        unsigned char* out = image->pixels + size_t(height - 1 - y) * width * 4;
        for (unsigned x = 0; x < width; x++) {
            out[4 * x + 0] = r->row[3 * x + 0];
            out[4 * x + 1] = r->row[3 * x + 1];
            out[4 * x + 2] = r->row[3 * x + 2];
            out[4 * x + 3] = 255;
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

bool jpg_read(FILE* fp, Image* image) {
    *image = Image();
    JpegRead* r = new JpegRead();
    r->cinfo.err = jpeg_std_error(&r->error.manager);
    r->error.manager.error_exit = jpeg_error_jump;
    volatile bool ok = false;  // set between setjmp and a possible jump
    if (setjmp(r->error.jump) == 0) {
        jpeg_create_decompress(&r->cinfo);
        ok = decode(r, fp, image);
    }
    jpeg_destroy_decompress(&r->cinfo);
    free(r->row);
    delete r;
    if (!ok) image_free(image);
    return ok;
}
