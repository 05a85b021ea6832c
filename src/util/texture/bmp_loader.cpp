// BMP decoding: the 14-byte file header, the first 40 bytes of the info
// header (later header versions only add fields after them), then rows
// bottom row first, blue-green-red, each padded.
#include "util/texture/bmp_loader.h"

#include <cstdint>
#include <cstdlib>

namespace {

uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool bmp_read(FILE* fp, Image* image) {
    *image = Image();
    unsigned char file_header[14];
    unsigned char info[40];
    if (fread(file_header, 1, sizeof(file_header), fp) != sizeof(file_header)) return false;
    if (fread(info, 1, sizeof(info), fp) != sizeof(info)) return false;

    uint32_t data_offset = le32(file_header + 10);
    int64_t width = int32_t(le32(info + 4));
    int64_t height = int32_t(le32(info + 8));
    int bits_per_pixel = le16(info + 14);
    uint32_t compression = le32(info + 16);
    uint32_t image_size = le32(info + 20);
    uint32_t colours_used = le32(info + 32);
    uint32_t colours_important = le32(info + 36);
    if (bits_per_pixel != 24 || compression != 0 || (colours_used && colours_important)) return false;
    // A negative height (rows stored top down) is not supported either.
    // Sides are below 2^31, so no size computed below can overflow 64 bits.
    if (width <= 0 || height <= 0) {
        IMAGE_INVALID_INFORMATION();
        return false;
    }

    // Bytes skipped after each row: what the image size field says beyond
    // the pixels, shared by the rows; a file that leaves the field 0 gets
    // the format's standard padding of each row to a multiple of 4 bytes
    // (the same value for every well-formed file that carries the field).
    int64_t row_bytes = width * 3;
    int64_t row_skip = image_size ? (int64_t(image_size) - row_bytes * height) / height
                                  : (4 - row_bytes % 4) % 4;

    if (fseek(fp, long(data_offset), SEEK_SET) != 0) return false;
    // Every row the header promises must be in the file before memory is
    // taken for the image: rows lie row_bytes + row_skip apart. A file that
    // is too short fails silently, as it would at its first missing row.
    const int64_t row_stride = row_bytes + row_skip;
    const long remaining = image_stream_remaining(fp);
    if (row_stride <= 0 && height > 1) return false;
    if (remaining >= 0 && (remaining < row_bytes ||
                           (height > 1 && (remaining - row_bytes) / row_stride < height - 1)))
        return false;
    image->pixels = static_cast<unsigned char*>(malloc(size_t(width) * size_t(height) * 4));
    unsigned char* row = static_cast<unsigned char*>(malloc(size_t(row_bytes)));
    if (!image->pixels || !row) {
        image_message("ERROR", "Could not allocate memory for image");
        free(row);
        image_free(image);
        return false;
    }
    image->width = unsigned(width);
    image->height = unsigned(height);
    image->bits_per_pixel = 32;

    bool ok = true;
    for (int64_t y = 0; ok && y < height; y++) {
        if (fread(row, 1, size_t(row_bytes), fp) != size_t(row_bytes)) {
            ok = false;
            break;
        }
        unsigned char* out = image->pixels + size_t(y) * size_t(width) * 4;
        for (int64_t x = 0; x < width; x++) {
            out[4 * x + 0] = row[3 * x + 2];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x + 0];
            out[4 * x + 3] = 255;
        }
        if (row_skip && fseek(fp, long(row_skip), SEEK_CUR) != 0) ok = false;
    }
    free(row);
    if (!ok) image_free(image);
    return ok;
}
