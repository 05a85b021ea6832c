// pluvos-tool image against ImageMagick: size, bits per pixel and probe
// pixels (y = 0 at the top) for every format, and a clean status 1 with a
// message for broken files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "texture/image_fixtures.h"

namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

// The arguments pass through the shell as they are, so callers quote paths themselves. Each run
// overwrites the same two output files, which is why both are read into the result before
// returning.
ToolRun run_tool(const std::string& args) {
    std::string out = fixture_dir() + "/tool.out", err = fixture_dir() + "/tool.err";
    ToolRun r;
    r.status = fixture_run(std::string("'") + PLUVOS_TOOL_BINARY + "' image " + args + " > '" + out + "' 2> '" +
                           err + "'");
    std::vector<unsigned char> o = fixture_read(out), e = fixture_read(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

}  // namespace

TEST(ImageTool, AgreesWithImageMagickOnEveryFormat) {
    // The odd width exercises row padding: 41 pixels take 123 bytes in a 24-bit BMP, padded to
    // 124, and 6 bytes at one bit per pixel, with 7 bits unused.
    RgbaPicture source = fixture_source(41, 27);
    for (const FormatFixture& f : FORMAT_FIXTURES) {
        SCOPED_TRACE(f.name);
        std::string path = fixture_convert(source, std::string("tool_") + f.name, f.options, f.coder);
        RgbaPicture expected = fixture_decode(path);
        // The four corners catch flipped or shifted rows, and (20, 13) is the centre. In the
        // source, (7, 3) lies in the opaque quarter, while (33, 21) has alpha 1380 & 0xff = 100.
        const int probes[][2] = {{0, 0}, {40, 0}, {0, 26}, {40, 26}, {20, 13}, {7, 3}, {33, 21}};
        std::string args = "'" + path + "'";
        for (const auto& p : probes) args += " " + std::to_string(p[0]) + "," + std::to_string(p[1]);
        ToolRun r = run_tool(args);
        ASSERT_EQ(r.status, 0) << r.err;

        std::string want = "width " + std::to_string(expected.width) + "\nheight " +
                           std::to_string(expected.height) + "\nbits_per_pixel " +
                           std::to_string(f.bits_per_pixel) + "\n";
        // Comparing from position 0 ties the three size lines to the very start of the output; the
        // probe lines follow directly.
        ASSERT_EQ(r.out.compare(0, want.size(), want), 0) << r.out;
        size_t at = want.size();
        // The tool must answer in argument order, one line per probe in the form "x,y r g b a", so
        // this loop walks the output and the probes together.
        for (const auto& p : probes) {
            int x, y, c[4];
            size_t end = r.out.find('\n', at);
            ASSERT_NE(end, std::string::npos);
            ASSERT_EQ(sscanf(r.out.substr(at, end - at).c_str(), "%d,%d %d %d %d %d", &x, &y, &c[0], &c[1], &c[2],
                             &c[3]),
                      6);
            EXPECT_EQ(x, p[0]);
            EXPECT_EQ(y, p[1]);
            // A tolerance of 0 demands equal bytes; the JPEG fixtures allow a difference of 2.
            for (int k = 0; k < 4; k++) EXPECT_NEAR(c[k], expected.at(p[0], p[1])[k], f.tolerance) << x << "," << y;
            at = end + 1;
        }
    }
}

TEST(ImageTool, BrokenFilesEndWithAMessageAndStatusOne) {
    RgbaPicture source = fixture_source(16, 16);
    std::vector<unsigned char> png = fixture_read(fixture_convert(source, "tool_broken_src.png", "", "PNG32:"));
    std::vector<unsigned char> truncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<unsigned char> bad_crc = png;
    // The signature takes 8 bytes, then the chunk's length 4, its type 4 and its data 13, so the
    // CRC starts at 8 + 4 + 4 + 13 = 29.
    bad_crc[29] ^= 0xff;  // the IHDR's CRC
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* message;  // part of the loader's message
    };
    // The TGA is 1 x 1 pixel, but its packet byte 0x81 announces a run of (0x81 & 0x7f) + 1 = 2
    // pixels, one more than fits.
    const Case cases[] = {
        {"truncated.png", truncated, "libpng error"},
        {"bad_crc.png", bad_crc, "libpng error"},
        {"empty.png", {}, "libpng error"},
        {"rle_overshoot.tga", {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0x81, 1, 2, 3},
         "Too many pixels read"},
        {"picture.gif", {'G', 'I', 'F'},
         "Unsupported image format!\n\nSorry, image format .gif is not yet supported.\nTry .tga or .png."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun r = run_tool("'" + fixture_write(std::string("tool_") + c.name, c.bytes) + "'");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A failed load must leave standard output empty, without even the size lines.
        EXPECT_EQ(r.out, "");
    }
    ToolRun missing = run_tool("'" + fixture_dir() + "/missing.tga'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("ERROR\n\nCould not open texture file"), std::string::npos) << missing.err;
}

// Status 2 marks a bad command line, as opposed to 1 for a file that does not load.
TEST(ImageTool, MalformedCommandLines) {
    RgbaPicture source = fixture_source(4, 4);
    std::string path = "'" + fixture_convert(source, "tool_small.png", "", "PNG32:") + "'";
    // In a 4 x 4 picture coordinates run from 0 to 3, so "4,0" is just past the right edge and
    // "0,-1" above the top.
    for (const char* args : {"", "3", "3,", ",3", "3,4x", "4,0", "0,-1"}) {
        SCOPED_TRACE(args);
        // The empty entry drops the path too, so it tests a call with no arguments after "image".
        EXPECT_EQ(run_tool(std::string(*args ? path + " " : "") + args).status, 2);
    }
}
