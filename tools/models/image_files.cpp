// PNG, TGA, BMP and JPEG writers of the model maker.
#include "image_files.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dae_document.h"
#include "util/texture/png_writer.h"

namespace {

// RGB bytes, top row first.
std::vector<unsigned char> rgb_rows(const Canvas& canvas) {
    // Pixels are read in canvas order, so the rows come out top first and the TGA and BMP writers
    // do their own turning over. The buffer is sized from width and height, so canvas.px must not
    // hold more pixels than that.
    std::vector<unsigned char> out(size_t(canvas.width) * canvas.height * 3);
    for (size_t i = 0; i < canvas.px.size(); i++) {
        const Rgba& p = canvas.px[i];
        // Multiplying by alpha composites over black. A red of 0.8 at alpha 0.5 becomes 0.4 and is
        // stored as 102; the clamp comes before the conversion so an out-of-range channel cannot
        // wrap around in the byte.
        const float c[3] = {p.r * p.a, p.g * p.a, p.b * p.a};
        for (int k = 0; k < 3; k++)
            out[3 * i + k] = (unsigned char)std::lround(std::min(1.0f, std::max(0.0f, c[k])) * 255.0f);
    }
    return out;
}

// Low byte first, as both TGA and BMP headers expect: 0x1234 is stored as 34 12.
void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back((unsigned char)(v & 255));
    out.push_back((unsigned char)((v >> 8) & 255));
}

void put32(std::vector<unsigned char>& out, unsigned v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) maker_fail("cannot write %s", path.c_str());
    // The result is kept rather than acted on at once, so the file is closed either way. A failing
    // fclose counts too, because buffered bytes may reach the disk only then.
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (fclose(file) != 0 || !ok) maker_fail("cannot write %s", path.c_str());
}

// TGA true colour, 24 bits, origin at the lower left: rows bottom up, BGR.
// Run-length packets never cross a row.
std::vector<unsigned char> tga_bytes(const Canvas& canvas, bool rle) {
    const std::vector<unsigned char> rgb = rgb_rows(canvas);
    // The first 12 header bytes: no identifier, no colour map, image type 2 or 10, and a zero
    // origin. Size, depth and descriptor follow, making 18 bytes in all.
    std::vector<unsigned char> out = {0, 0, (unsigned char)(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(out, (unsigned)canvas.width);
    put16(out, (unsigned)canvas.height);
    out.push_back(24);
    // A zero descriptor declares no alpha bits and a lower-left origin, which is why the loop
    // below starts from the last canvas row.
    out.push_back(0);
    const int w = canvas.width;
    for (int y = canvas.height - 1; y >= 0; y--) {
        const unsigned char* row = &rgb[size_t(y) * w * 3];
        auto bgr = [&](int x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        };
        auto same = [&](int a, int b) {
            return row[3 * a] == row[3 * b] && row[3 * a + 1] == row[3 * b + 1] &&
                   row[3 * a + 2] == row[3 * b + 2];
        };
        if (!rle) {
            for (int x = 0; x < w; x++) bgr(x);
            continue;
        }
        int x = 0;
        while (x < w) {
            // A packet header has seven bits for length minus one, so a run stops at 128 pixels as
            // well as at the row end.
            int run = 1;
            while (x + run < w && run < 128 && same(x, x + run)) run++;
            if (run >= 2) {
                // The high bit marks a run: five equal pixels give 0x84 followed by a single BGR
                // pixel.
                out.push_back((unsigned char)(0x80 | (run - 1)));
                bgr(x);
                x += run;
                continue;
            }
            // Raw pixels until the next pair of equal ones.
            int count = 1;
            // For a row A B C C the count stops at 2, giving 0x01 A B, and the next pass writes
            // 0x81 C. The inner bound keeps the comparison inside the row, so a lone last pixel
            // joins the raw packet.
            while (x + count < w && count < 128 && !(x + count + 1 < w && same(x + count, x + count + 1)))
                count++;
            out.push_back((unsigned char)(count - 1));
            for (int k = 0; k < count; k++) bgr(x + k);
            x += count;
        }
    }
    return out;
}

// BMP, 24 bits, uncompressed, rows bottom up padded to 4 bytes, BGR.
std::vector<unsigned char> bmp_bytes(const Canvas& canvas) {
    const std::vector<unsigned char> rgb = rgb_rows(canvas);
    // Rounds up to a multiple of four: a width of 5 has 15 colour bytes and is padded to 16.
    const unsigned row_bytes = unsigned(canvas.width) * 3, padded = (row_bytes + 3) & ~3u;
    const unsigned image_size = padded * unsigned(canvas.height);
    std::vector<unsigned char> out = {'B', 'M'};
    // The pixels start after a 14-byte file header and a 40-byte info header, hence the 54 here
    // and in the offset field below.
    put32(out, 54 + image_size);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, (unsigned)canvas.width);
    // A positive height tells readers that the rows are stored bottom up, matching the loop below.
    put32(out, (unsigned)canvas.height);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, image_size);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = canvas.height - 1; y >= 0; y--) {
        const unsigned char* row = &rgb[size_t(y) * canvas.width * 3];
        for (int x = 0; x < canvas.width; x++) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        for (unsigned k = row_bytes; k < padded; k++) out.push_back(0);
    }
    return out;
}

void jpeg_write(const std::string& path, const Canvas& canvas) {
    std::vector<unsigned char> rgb = rgb_rows(canvas);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) maker_fail("cannot write %s", path.c_str());
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);  // libjpeg's own handler exits on errors
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = (JDIMENSION)canvas.width;
    info.image_height = (JDIMENSION)canvas.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality call comes
    // afterwards because the defaults would overwrite its tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, so the loop needs no counter and rows go
    // out top first.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[size_t(info.next_scanline) * canvas.width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the remaining compressed data into the stream, so it must precede fclose.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (fclose(file) != 0) maker_fail("cannot write %s", path.c_str());
}

}  // namespace

void image_write(const std::string& path, const Canvas& canvas, ImageFormat format) {
    switch (format) {
        case IMAGE_PNG: {
            const std::vector<unsigned char> rgb = rgb_rows(canvas);
            if (!png_write_file(path.c_str(), canvas.width, canvas.height, 3, rgb.data()))
                maker_fail("cannot write %s", path.c_str());
            break;
        }
        case IMAGE_TGA: write_bytes(path, tga_bytes(canvas, false)); break;
        case IMAGE_TGA_RLE: write_bytes(path, tga_bytes(canvas, true)); break;
        case IMAGE_BMP: write_bytes(path, bmp_bytes(canvas)); break;
        case IMAGE_JPEG: jpeg_write(path, canvas); break;
    }
}
