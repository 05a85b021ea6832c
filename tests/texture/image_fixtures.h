// Image fixtures made at test time: a deterministic source picture written
// as raw RGBA and turned into each file format by ImageMagick's convert,
// which also serves as the independent decoder the loaders are checked
// against. Files live in a private mkdtemp folder.
#pragma once

#include <string>
#include <vector>

// Pixels top row first, 8-bit RGBA.
struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// The folder for this test program's fixture files (made once).
const std::string& fixture_dir();

// A picture with varied colours and alpha in every row and column.
RgbaPicture fixture_source(int width, int height);

// Writes `source` into the fixture folder as `name` with convert; `options`
// go before the output name (for example "-interlace PNG"), `coder` prefixes
// it ("PNG8:", or "" to let the name's ending choose). Returns the path.
std::string fixture_convert(const RgbaPicture& source, const std::string& name,
                            const std::string& options, const std::string& coder = "");

// Decodes a file with convert into 8-bit RGBA, top row first.
RgbaPicture fixture_decode(const std::string& path);

std::string fixture_write(const std::string& name, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> fixture_read(const std::string& path);

// Runs a shell command whose arguments are fixture paths and fixed options
// only; returns its exit status.
int fixture_run(const std::string& command);

// The formats and variants every loader is checked with: PNG of every
// colour type (8-bit and below), interlaced, with tRNS; TGA 24 and 32-bit,
// uncompressed and run-length encoded; BMP 24-bit; JPEG baseline,
// progressive and grey.
struct FormatFixture {
    const char* name;     // fixture file name; its ending picks ImageMagick's coder
    const char* options;  // convert options before the output name
    const char* coder;    // coder prefix of the output name, or ""
    int bits_per_pixel;   // what the loader must report
    int tolerance;        // JPEG decoders may round differently
};
extern const std::vector<FormatFixture> FORMAT_FIXTURES;
