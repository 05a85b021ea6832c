// TGA decoding. The run-length decoder checks every packet against the
// image's pixel count before writing it, so a file can never make it write
// past the image.
#include "util/texture/tga_loader.h"

#include <cstdlib>
#include <cstring>

namespace {

const unsigned char TGA_UNCOMPRESSED[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char TGA_RLE[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// BGR(A) to RGB(A) in place.
void swap_red_blue(unsigned char* pixels, size_t count, int bytes_per_pixel) {
    for (size_t i = 0; i < count; i++) {
        unsigned char* p = pixels + i * bytes_per_pixel;
        unsigned char t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

bool read_uncompressed(FILE* fp, Image* image, size_t pixel_count, int bytes_per_pixel) {
    size_t size = pixel_count * bytes_per_pixel;
    if (fread(image->pixels, 1, size, fp) != size) {
        image_message("ERROR", "Could not read image data");
        return false;
    }
    swap_red_blue(image->pixels, pixel_count, bytes_per_pixel);
    return true;
}

// Packets until every pixel is done. A header byte with the top bit set is a
// run of (header - 127) copies of the one pixel that follows; otherwise
// header + 1 raw pixels follow. Without image->pixels the packets are only
// read (a file known to be too short, which fails with the message of the
// packet where it ends).
bool read_rle(FILE* fp, Image* image, size_t pixel_count, int bytes_per_pixel) {
    size_t done = 0;
    unsigned char pixel[4];
    unsigned char scratch[128 * 4];
    while (done < pixel_count) {
        int header = fgetc(fp);
        if (header == EOF) {
            image_message("ERROR", "Could not read RLE header");
            return false;
        }
        bool run = header & 0x80;
        size_t count = run ? size_t(header - 127) : size_t(header + 1);
        if (count > pixel_count - done) {
            image_message("ERROR", "Too many pixels read");
            return false;
        }
        unsigned char* out = image->pixels ? image->pixels + done * bytes_per_pixel : nullptr;
        if (run) {
            if (fread(pixel, 1, bytes_per_pixel, fp) != size_t(bytes_per_pixel)) {
                image_message("ERROR", "Could not read from file");
                return false;
            }
            for (size_t i = 0; out && i < count; i++) memcpy(out + i * bytes_per_pixel, pixel, bytes_per_pixel);
        } else {
            size_t size = count * bytes_per_pixel;
            if (fread(out ? out : scratch, 1, size, fp) != size) {
                image_message("ERROR", "Could not read image data");
                return false;
            }
        }
        done += count;
    }
    if (!image->pixels) return false;
    swap_red_blue(image->pixels, pixel_count, bytes_per_pixel);
    return true;
}

}  // namespace

bool tga_read(FILE* fp, Image* image) {
    *image = Image();
    unsigned char header[12];
    if (fread(header, 1, sizeof(header), fp) != sizeof(header)) {
        image_message("ERROR", "Could not read file header");
        return false;
    }
    bool rle;
    if (!memcmp(header, TGA_UNCOMPRESSED, sizeof(header))) {
        rle = false;
    } else if (!memcmp(header, TGA_RLE, sizeof(header))) {
        rle = true;
    } else {
        image_message("Invalid Image", "TGA file be type 2 or type 10 ");
        return false;
    }

    // Width and height little-endian 16-bit, bits per pixel, one ignored
    // descriptor byte (its origin flag is not honoured).
    unsigned char info[6];
    if (fread(info, 1, sizeof(info), fp) != sizeof(info)) {
        image_message("ERROR", "Could not read info header");
        return false;
    }
    unsigned width = info[0] | info[1] << 8;
    unsigned height = info[2] | info[3] << 8;
    int bits_per_pixel = info[4];
    if (width == 0 || height == 0 || (bits_per_pixel != 24 && bits_per_pixel != 32)) {
        IMAGE_INVALID_INFORMATION();
        return false;
    }

    int bytes_per_pixel = bits_per_pixel / 8;
    size_t pixel_count = size_t(width) * height;
    // The pixels the header promises must fit in what the file holds: all of
    // them when uncompressed, one pixel and a header byte per run of at most
    // 128 when run-length encoded. A shorter file fails as its first missing
    // packets would, before any memory is taken for the pixels.
    long remaining = image_stream_remaining(fp);
    size_t least = rle ? (pixel_count + 127) / 128 * size_t(1 + bytes_per_pixel)
                       : pixel_count * bytes_per_pixel;
    if (remaining >= 0 && size_t(remaining) < least) {
        if (rle) return read_rle(fp, image, pixel_count, bytes_per_pixel);
        image_message("ERROR", "Could not read image data");
        return false;
    }
    image->pixels = static_cast<unsigned char*>(malloc(pixel_count * bytes_per_pixel));
    if (!image->pixels) {
        image_message("ERROR", "Could not allocate memory for image");
        return false;
    }
    image->width = width;
    image->height = height;
    image->bits_per_pixel = bits_per_pixel;

    bool ok = rle ? read_rle(fp, image, pixel_count, bytes_per_pixel)
                  : read_uncompressed(fp, image, pixel_count, bytes_per_pixel);
    if (!ok) image_free(image);
    return ok;
}
