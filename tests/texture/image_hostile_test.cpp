// Broken and hostile image files: every decoder either fails cleanly (no
// image, a message where the format has one) or delivers a whole image; it
// never reads or writes past a buffer (run this program under
// AddressSanitizer to see that) and never ends the process.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "texture/image_fixtures.h"
#include "util/texture/bmp_loader.h"
#include "util/texture/jpg_loader.h"
#include "util/texture/png_loader.h"
#include "util/texture/tga_loader.h"

namespace {

using Reader = bool (*)(FILE*, Image*);

// Decodes bytes through a real stream, as the loaders get them. Returns
// whether the decoder succeeded; `messages` gets what it wrote to stderr.
bool decode_bytes(Reader read, const std::vector<unsigned char>& bytes, std::string* messages) {
    FILE* fp = tmpfile();
    if (!fp) abort();
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), fp);
    rewind(fp);
    Image image;
    ::testing::internal::CaptureStderr();
    bool ok = read(fp, &image);
    *messages = ::testing::internal::GetCapturedStderr();
    fclose(fp);
    if (ok) {
        EXPECT_NE(image.pixels, nullptr);
        EXPECT_GT(image.width, 0u);
        EXPECT_GT(image.height, 0u);
        // Touch every byte, so a short buffer shows under the sanitizer.
        unsigned sum = 0;
        size_t size = size_t(image.width) * image.height * (image.bits_per_pixel / 8);
        for (size_t i = 0; i < size; i++) sum += image.pixels[i];
        (void)sum;
    } else {
        EXPECT_EQ(image.pixels, nullptr);
    }
    image_free(&image);
    return ok;
}

struct Format {
    const char* name;
    const char* options;
    const char* coder;
    Reader read;
};

const Format FORMATS[] = {
    {"hostile.png", "", "PNG32:", png_read},
    {"hostile_interlaced.png", "-interlace PNG", "PNG8:", png_read},
    {"hostile.tga", "-compress None", "", tga_read},
    {"hostile_rle.tga", "-compress RLE", "", tga_read},
    {"hostile.bmp", "-alpha off", "BMP3:", bmp_read},
    {"hostile.jpg", "-alpha off", "", jpg_read},
    {"hostile_progressive.jpg", "-alpha off -interlace JPEG", "", jpg_read},
};

uint32_t next_random(uint32_t* state) {
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    return *state;
}

}  // namespace

TEST(HostileImages, TruncatedFilesFailCleanly) {
    RgbaPicture source = fixture_source(19, 11);
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        std::vector<unsigned char> whole = fixture_read(fixture_convert(source, f.name, f.options, f.coder));
        ASSERT_GT(whole.size(), 40u);
        std::string messages;
        EXPECT_TRUE(decode_bytes(f.read, whole, &messages)) << messages;
        for (size_t length = 0; length < whole.size(); length += 1 + length / 16) {
            std::vector<unsigned char> cut(whole.begin(), whole.begin() + length);
            bool ok = decode_bytes(f.read, cut, &messages);
            // libjpeg completes a truncated scan with a warning; every other
            // format must notice the missing bytes.
            if (f.read != jpg_read) {
                EXPECT_FALSE(ok) << "length " << length;
            }
        }
    }
}

// A few header bytes that promise a huge image fail before any memory is
// taken for it (the sanitized run caps single allocations, so taking it
// would end the program there), with the message of the data that is
// missing: BMP silently, TGA as a short read.
TEST(HostileImages, HeadersPromisingMoreThanTheFileHoldsFailBeforeAllocating) {
    // 274,792,448 x 41,746 pixels (from a fuzzed file), then six bytes.
    const std::vector<unsigned char> bmp = {
        'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0x61, 0x10, 0, 0, 0x12, 0xa3,
        0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 2, 3, 4, 5, 6, 0, 0};
    struct Case {
        Reader read;
        std::vector<unsigned char> bytes;
        const char* message;
    } cases[] = {
        {bmp_read, bmp, ""},
        // 65535 x 65535 at 32 bits: 17 GB promised, uncompressed and run-length encoded.
        {tga_read, {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 32, 0, 1, 2, 3, 4},
         "ERROR\n\nCould not read image data\n"},
        {tga_read, {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 32, 0, 0xff, 1, 2, 3, 4},
         "ERROR\n\nCould not read RLE header\n"},
        {tga_read, {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 32, 0, 0x05, 1, 2, 3, 4},
         "ERROR\n\nCould not read image data\n"},
    };
    for (const Case& c : cases) {
        std::string messages;
        EXPECT_FALSE(decode_bytes(c.read, c.bytes, &messages));
        EXPECT_EQ(messages, c.message);
    }
}

TEST(HostileImages, CorruptedBytesNeverCrash) {
    RgbaPicture source = fixture_source(19, 11);
    uint32_t state = 0x2545f491;
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        std::vector<unsigned char> whole = fixture_read(fixture_convert(source, f.name, f.options, f.coder));
        for (int trial = 0; trial < 150; trial++) {
            std::vector<unsigned char> bytes = whole;
            int flips = 1 + next_random(&state) % 4;
            for (int k = 0; k < flips; k++) bytes[next_random(&state) % bytes.size()] = (unsigned char)next_random(&state);
            std::string messages;
            decode_bytes(f.read, bytes, &messages);
        }
    }
}

namespace {

// Splits a PNG into chunks and joins them again, recomputing CRCs unless
// asked to keep a wrong one.
struct PngChunk {
    std::string type;
    std::vector<unsigned char> data;
    bool bad_crc = false;
};

std::vector<PngChunk> png_chunks(const std::vector<unsigned char>& file) {
    std::vector<PngChunk> chunks;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        uint32_t length = uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        PngChunk c;
        c.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
        c.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        chunks.push_back(c);
        at += 12 + length;
    }
    return chunks;
}

std::vector<unsigned char> png_join(const std::vector<PngChunk>& chunks) {
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const PngChunk& c : chunks) {
        uint32_t length = uint32_t(c.data.size());
        out.insert(out.end(), {(unsigned char)(length >> 24), (unsigned char)(length >> 16),
                               (unsigned char)(length >> 8), (unsigned char)length});
        std::vector<unsigned char> body(c.type.begin(), c.type.end());
        body.insert(body.end(), c.data.begin(), c.data.end());
        uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        if (c.bad_crc) crc ^= 1;
        out.insert(out.end(), body.begin(), body.end());
        out.insert(out.end(), {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16), (unsigned char)(crc >> 8),
                               (unsigned char)crc});
    }
    return out;
}

PngChunk* find_chunk(std::vector<PngChunk>& chunks, const char* type) {
    for (PngChunk& c : chunks) {
        if (c.type == type) return &c;
    }
    return nullptr;
}

}  // namespace

TEST(HostileImages, BrokenPngStructuresFailWithAMessage) {
    RgbaPicture source = fixture_source(16, 9);
    std::vector<PngChunk> good = png_chunks(fixture_read(fixture_convert(source, "chunks.png", "", "PNG32:")));
    ASSERT_NE(find_chunk(good, "IHDR"), nullptr);
    ASSERT_NE(find_chunk(good, "IDAT"), nullptr);
    std::string messages;
    ASSERT_TRUE(decode_bytes(png_read, png_join(good), &messages)) << messages;

    struct Breakage {
        const char* name;
        void (*apply)(std::vector<PngChunk>&);
    };
    const Breakage breakages[] = {
        {"ihdr_bad_crc", [](std::vector<PngChunk>& c) { find_chunk(c, "IHDR")->bad_crc = true; }},
        {"idat_bad_crc", [](std::vector<PngChunk>& c) { find_chunk(c, "IDAT")->bad_crc = true; }},
        {"zero_width", [](std::vector<PngChunk>& c) { memset(&find_chunk(c, "IHDR")->data[0], 0, 4); }},
        {"huge_width", [](std::vector<PngChunk>& c) { memset(&find_chunk(c, "IHDR")->data[0], 0x7f, 4); }},
        {"bit_depth_3", [](std::vector<PngChunk>& c) { find_chunk(c, "IHDR")->data[8] = 3; }},
        {"colour_type_5", [](std::vector<PngChunk>& c) { find_chunk(c, "IHDR")->data[9] = 5; }},
        {"interlace_7", [](std::vector<PngChunk>& c) { find_chunk(c, "IHDR")->data[12] = 7; }},
        {"short_ihdr", [](std::vector<PngChunk>& c) { find_chunk(c, "IHDR")->data.resize(9); }},
        {"no_ihdr", [](std::vector<PngChunk>& c) { c.erase(c.begin()); }},
        {"no_idat", [](std::vector<PngChunk>& c) {
             for (size_t i = 0; i < c.size(); i++)
                 if (c[i].type == "IDAT") c.erase(c.begin() + i--);
         }},
        {"garbage_zlib", [](std::vector<PngChunk>& c) {
             std::vector<unsigned char>& d = find_chunk(c, "IDAT")->data;
             for (size_t i = 2; i < d.size(); i++) d[i] = (unsigned char)(i * 37);
         }},
        {"short_zlib", [](std::vector<PngChunk>& c) { find_chunk(c, "IDAT")->data.resize(6); }},
        {"palette_without_plte", [](std::vector<PngChunk>& c) { find_chunk(c, "IHDR")->data[9] = 3; }},
    };
    for (const Breakage& b : breakages) {
        SCOPED_TRACE(b.name);
        std::vector<PngChunk> chunks = good;
        b.apply(chunks);
        EXPECT_FALSE(decode_bytes(png_read, png_join(chunks), &messages));
        EXPECT_NE(messages, "");
    }
    std::vector<unsigned char> not_png = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(decode_bytes(png_read, not_png, &messages));
    EXPECT_NE(messages, "");
}

TEST(HostileImages, JpegErrorsReturnInsteadOfExiting) {
    std::string messages;
    const std::vector<unsigned char> cases[] = {
        {},
        {0xff, 0xd8},
        {0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 8, 0, 0, 0, 0, 3},  // zero-sized frame, cut short
        {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'},
    };
    for (const std::vector<unsigned char>& bytes : cases) {
        EXPECT_FALSE(decode_bytes(jpg_read, bytes, &messages));
        EXPECT_NE(messages, "");
    }
}
