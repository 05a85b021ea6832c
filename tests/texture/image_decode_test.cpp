// The image decoders against ImageMagick, their messages, and hostile files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "texture/image_fixtures.h"
#include "util/texture/bmp_loader.h"
#include "util/texture/jpg_loader.h"
#include "util/texture/png_loader.h"
#include "util/texture/tga_loader.h"

namespace {

using Reader = bool (*)(FILE*, Image*);

// Decodes `path` with `read`, capturing the loader's boxes from stderr.
bool read_file(Reader read, const std::string& path, Image* image, std::string* messages = nullptr) {
    // A file that cannot be opened is recorded as a test failure, so the tests that expect a
    // decoder to return false cannot pass merely because the fixture is missing.
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) {
        ADD_FAILURE() << "cannot open " << path;
        return false;
    }
    ::testing::internal::CaptureStderr();
    // No return may come between starting the capture and fetching it: GoogleTest allows one
    // stderr capture at a time and aborts on a second.
    bool ok = read(fp, image);
    std::string err = ::testing::internal::GetCapturedStderr();
    if (messages) *messages = err;
    fclose(fp);
    return ok;
}

// The decoded pixel at (x, y), y = 0 at the top row, as RGBA.
std::vector<int> pixel_top_down(const Image& image, unsigned x, unsigned y) {
    // Rows are stored bottom row first. In a 37 x 23 image, (0, 0) is in stored row 22, at pixel
    // 814, which is byte 3256 with 4 bytes per pixel. Pixels without alpha report 255, so 24-bit
    // and 32-bit images compare alike.
    int bytes = image.bits_per_pixel / 8;
    const unsigned char* p = image.pixels + ((size_t(image.height) - 1 - y) * image.width + x) * bytes;
    return {p[0], p[1], p[2], bytes == 4 ? p[3] : 255};
}

// The decoder for a fixture, by its file name's ending.
Reader reader_for(const std::string& name) {
    // The name must contain a dot: without one, rfind gives npos and substr throws. An ending not
    // listed below falls through to the JPEG decoder.
    std::string ending = name.substr(name.rfind('.'));
    if (ending == ".png") return png_read;
    if (ending == ".tga") return tga_read;
    if (ending == ".bmp") return bmp_read;
    return jpg_read;
}

}  // namespace

TEST(ImageDecode, AgreesWithImageMagick) {
    // The odd size exercises the row ends: 37 pixels of 3 bytes make 111 bytes, which a BMP pads
    // to 112, and neither side is a multiple of JPEG's 8-pixel blocks.
    RgbaPicture source = fixture_source(37, 23);
    for (const FormatFixture& c : FORMAT_FIXTURES) {
        SCOPED_TRACE(c.name);
        std::string path = fixture_convert(source, c.name, c.options, c.coder);
        RgbaPicture expected = fixture_decode(path);
        Image image;
        std::string messages;
        ASSERT_TRUE(read_file(reader_for(c.name), path, &image, &messages)) << messages;
        EXPECT_EQ(image.width, unsigned(expected.width));
        EXPECT_EQ(image.height, unsigned(expected.height));
        EXPECT_EQ(image.bits_per_pixel, c.bits_per_pixel);
        // The largest difference over every pixel and channel is gathered first, so a bad decode
        // gives one failure instead of up to 3404.
        int worst = 0;
        for (int y = 0; y < expected.height; y++) {
            for (int x = 0; x < expected.width; x++) {
                std::vector<int> got = pixel_top_down(image, x, y);
                for (int k = 0; k < 4; k++) worst = std::max(worst, std::abs(got[k] - expected.at(x, y)[k]));
            }
        }
        EXPECT_LE(worst, c.tolerance);
        image_free(&image);
    }
}

namespace {

// A TGA file: type 2 or 10, the 6-byte info header, then `body` as is.
std::vector<unsigned char> tga_bytes(int type, int width, int height, int bits,
                                     const std::vector<unsigned char>& body) {
    // Byte 2 of the 12-byte file header is the type. Width and height follow in the info header,
    // low byte first, so a width of 300 is stored as 44, 1.
    std::vector<unsigned char> b = {0, 0, (unsigned char)type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), {(unsigned char)width, (unsigned char)(width >> 8), (unsigned char)height,
                       (unsigned char)(height >> 8), (unsigned char)bits, 0});
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// `box` needs to be only a part of the output, which lets a case leave out the source line number
// that some messages carry.
struct MessageCase {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* box;  // caption, blank line, text as written to stderr
};

}  // namespace

TEST(TgaDecode, MessagesOfBrokenFiles) {
    // In the type 10 cases the top bit of a packet byte marks a run and the low seven bits hold
    // the count less one: 0x81 is a run of 2, 0x83 a run of 4, 0x03 four raw pixels.
    // "no_rle_header" fills 2 of 4 pixels and then ends where the next packet byte is due.
    // "raw_overshoot" has no data after its last packet byte, so the count must be checked before
    // the pixels are read, or the message would be about reading.
    const MessageCase cases[] = {
        {"short_header", {0, 0, 2, 0}, "ERROR\n\nCould not read file header"},
        {"colour_mapped", tga_bytes(1, 2, 2, 24, {}), "Invalid Image\n\nTGA file be type 2 or type 10 "},
        {"short_info", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4}, "ERROR\n\nCould not read info header"},
        {"sixteen_bits", tga_bytes(2, 2, 2, 16, {}),
         "ERROR at src/util/texture/tga_loader.cpp:"},
        {"zero_width", tga_bytes(2, 0, 2, 24, {}), "\n\nInvalid texture information"},
        {"short_data", tga_bytes(2, 2, 2, 24, {1, 2, 3, 4, 5}), "ERROR\n\nCould not read image data"},
        {"no_rle_header", tga_bytes(10, 2, 2, 24, {0x81, 1, 2, 3}), "ERROR\n\nCould not read RLE header"},
        {"short_run", tga_bytes(10, 2, 2, 24, {0x83, 1, 2}), "ERROR\n\nCould not read from file"},
        {"short_raw", tga_bytes(10, 2, 2, 24, {0x03, 1, 2, 3, 4}), "ERROR\n\nCould not read image data"},
        // A run of 3 then a run of 2 in a 2 x 2 image: the second overshoots.
        {"run_overshoot", tga_bytes(10, 2, 2, 24, {0x82, 1, 2, 3, 0x81, 4, 5, 6}),
         "ERROR\n\nToo many pixels read"},
        // One raw pixel, then 4 raw pixels where 3 remain.
        {"raw_overshoot", tga_bytes(10, 2, 2, 32, {0x00, 1, 2, 3, 4, 0x03}), "ERROR\n\nToo many pixels read"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = fixture_write(std::string(c.name) + ".tga", c.bytes);
        Image image;
        std::string messages;
        EXPECT_FALSE(read_file(tga_read, path, &image, &messages));
        EXPECT_NE(messages.find(c.box), std::string::npos) << messages;
        // A failed read must leave no buffer behind, which is also why the loop has no image_free.
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST(TgaDecode, RunLengthPacketsFillExactly) {
    // 3 x 1, 24-bit: a run of 2 blue-green-red pixels then one raw pixel.
    std::string path = fixture_write("exact.tga", tga_bytes(10, 3, 1, 24, {0x81, 10, 20, 30, 0x00, 40, 50, 60}));
    Image image;
    ASSERT_TRUE(read_file(tga_read, path, &image));
    // The file stores blue, green, red, and the decoder swaps them, so 10, 20, 30 becomes 30, 20,
    // 10. Two run pixels and one raw pixel reach the count of 3 exactly, the limit that the
    // overshoot cases pass.
    const unsigned char expected[] = {30, 20, 10, 30, 20, 10, 60, 50, 40};
    EXPECT_EQ(memcmp(image.pixels, expected, sizeof(expected)), 0);
    image_free(&image);
}

namespace {

// A 24-bit BMP whose rows are padded to 4 bytes; `image_size_field` is
// written into the info header as given.
std::vector<unsigned char> bmp_bytes(int width, int height, uint32_t image_size_field,
                                     const RgbaPicture& source) {
    // The outer remainder matters when a row already fits: width 4 gives 12 bytes, and 4 - 0 would
    // add 4 bytes of padding instead of none. Width 5 gives 15 bytes and 1 of padding.
    int row = width * 3, pad = (4 - row % 4) % 4;
    // The two headers take 14 + 40 = 54 bytes, and fields not set below stay zero, including
    // compression and the colour counts.
    std::vector<unsigned char> b(54, 0);
    // Writes the value low byte first, as BMP requires, whatever the host's byte order.
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++) b[at + k] = (unsigned char)(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54 + (row + pad) * height);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    b[26] = 1;
    b[28] = 24;
    put32(34, image_size_field);
    // A positive height means the bottom row comes first, and each pixel is stored blue, green,
    // red.
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            const unsigned char* p = source.at(x, y);
            b.insert(b.end(), {p[2], p[1], p[0]});
        }
        b.insert(b.end(), pad, 0);
    }
    return b;
}

}  // namespace

TEST(BmpDecode, ImageSizeFieldZeroUsesStandardRowPadding) {
    RgbaPicture source = fixture_source(5, 3);  // 15-byte rows, 1 byte of padding
    std::string with_field = fixture_write("with_field.bmp", bmp_bytes(5, 3, 16 * 3, source));
    std::string without = fixture_write("without_field.bmp", bmp_bytes(5, 3, 0, source));
    Image a, b;
    ASSERT_TRUE(read_file(bmp_read, with_field, &a));
    ASSERT_TRUE(read_file(bmp_read, without, &b));
    ASSERT_EQ(a.width, 5u);
    ASSERT_EQ(b.height, 3u);
    // The 60 bytes count four per pixel although the file stores three, so this relies on bmp_read
    // widening the pixels to 32 bits.
    EXPECT_EQ(memcmp(a.pixels, b.pixels, 5 * 3 * 4), 0);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 5; x++) {
            // Comparing with the source as well catches a fault that both files share, which the
            // comparison between them would miss.
            std::vector<int> got = pixel_top_down(b, x, y);
            const unsigned char* want = source.at(x, y);
            EXPECT_EQ(got, (std::vector<int>{want[0], want[1], want[2], 255})) << x << "," << y;
        }
    }
    image_free(&a);
    image_free(&b);
}

TEST(BmpDecode, UnsupportedFilesFailSilently) {
    RgbaPicture source = fixture_source(4, 4);
    std::vector<unsigned char> base = bmp_bytes(4, 4, 0, source);
    struct Edit {
        const char* name;
        size_t at;
        unsigned char value;
    };
    // The offsets are the low bytes of bits per pixel (28), compression (30) and colours used
    // (46). Each edit starts from a fresh copy of a readable file, so the changed field is the
    // reason for the refusal.
    const Edit edits[] = {{"bits_32", 28, 32}, {"rle8", 30, 1}, {"colour_table", 46, 1}};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        std::vector<unsigned char> bytes = base;
        bytes[e.at] = e.value;
        if (!strcmp(e.name, "colour_table")) bytes[50] = 1;  // used and important both set
        Image image;
        std::string messages;
        EXPECT_FALSE(read_file(bmp_read, fixture_write(std::string(e.name) + ".bmp", bytes), &image, &messages));
        EXPECT_EQ(messages, "");
    }
    // The headers stay whole and 43 of the 48 pixel bytes remain, so the read runs short in the
    // last stored row.
    std::vector<unsigned char> truncated(base.begin(), base.end() - 5);
    Image image;
    std::string messages;
    EXPECT_FALSE(read_file(bmp_read, fixture_write("truncated.bmp", truncated), &image, &messages));
    EXPECT_EQ(messages, "");
}

TEST(PngDecode, SixteenBitImagesAreRejected) {
    RgbaPicture source = fixture_source(8, 8);
    // The depth option and the PNG64 coder together make ImageMagick write 16 bits for each of the
    // four channels.
    std::string path = fixture_convert(source, "rgba16.png", "-depth 16", "PNG64:");
    Image image;
    std::string messages;
    EXPECT_FALSE(read_file(png_read, path, &image, &messages));
    // The message is checked in two pieces because the loader's line number stands between them
    // and would change with edits to that source.
    EXPECT_NE(messages.find("ERROR at src/util/texture/png_loader.cpp:"), std::string::npos) << messages;
    EXPECT_NE(messages.find("\n\nInvalid texture information"), std::string::npos) << messages;
}
