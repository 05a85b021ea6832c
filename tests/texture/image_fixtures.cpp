// Fixture files for the image tests, made with ImageMagick.
#include "texture/image_fixtures.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace {
// The Debian binaries, not any wrapper earlier on the path.
const char* CONVERT = "/usr/bin/convert";
const char* IDENTIFY = "/usr/bin/identify";
}  // namespace

// Only the first call creates the folder; later calls find dir filled and return the same string.
// A folder that cannot be made aborts the program, since no fixture could be written.
const std::string& fixture_dir() {
    static std::string dir;
    if (dir.empty()) {
        std::string pattern = ::testing::TempDir() + "pluvos-images-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy
        // of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) abort();
        dir = buffer.data();
        // Registered after dir was constructed, so at exit this handler runs before dir is
        // destroyed and can still read the path.
        atexit([] { fixture_run("rm -rf '" + fixture_dir() + "'"); });
    }
    return dir;
}

// Both sides must be at least 2, because the red and green ramps divide by width - 1 and height -
// 1 to reach 255 at the last column and row.
RgbaPicture fixture_source(int width, int height) {
    RgbaPicture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            unsigned char* q = &p.rgba[(size_t(y) * width + x) * 4];
            q[0] = (unsigned char)(x * 255 / (width - 1));
            q[1] = (unsigned char)(y * 255 / (height - 1));
            // The cast keeps the low byte, so blue jumps between neighbours: x = 7, y = 3 gives 88
            // * 5 = 440, stored as 184.
            q[2] = (unsigned char)((x * 7 + y * 13) * 5);
            // The left quarter is fully opaque and the rest has scattered alpha: at width 41,
            // columns 0 to 9 hold 255, while x = 10, y = 0 gives 310 & 0xff = 54.
            q[3] = (unsigned char)(x < width / 4 ? 255 : (x * 31 + y * 17) & 0xff);
        }
    }
    return p;
}

// system returns a wait status, not an exit code, so it is unpacked here; a shell ended by a
// signal gives -1, which no normal exit can produce.
int fixture_run(const std::string& command) {
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string fixture_write(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string path = fixture_dir() + "/" + name;
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp) abort();
    // Opening with "wb" has already emptied the file, so an empty vector leaves a file of zero
    // bytes.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
    return path;
}

// A file that cannot be opened gives an empty vector, the same result as an empty file.
std::vector<unsigned char> fixture_read(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) return bytes;
    // An int keeps EOF distinct from the byte 0xff.
    int c;
    while ((c = fgetc(fp)) != EOF) bytes.push_back((unsigned char)c);
    fclose(fp);
    return bytes;
}

std::string fixture_convert(const RgbaPicture& source, const std::string& name,
                            const std::string& options, const std::string& coder) {
    // Raw RGBA has no header, so the command below must state the size and depth ahead of this
    // input.
    std::string raw = fixture_write(name + ".rgba", source.rgba);
    std::string out = fixture_dir() + "/" + name;
    std::string command = std::string(CONVERT) + " -size " + std::to_string(source.width) + "x" +
                          std::to_string(source.height) + " -depth 8 'rgba:" + raw + "' " + options +
                           " '" + coder + out + "'";
    // The failure is recorded but does not stop the test, and the path is returned even then.
    if (fixture_run(command) != 0) ADD_FAILURE() << "convert failed: " << command;
    return out;
}

RgbaPicture fixture_decode(const std::string& path) {
    RgbaPicture p;
    std::string size_file = path + ".size";
    std::string raw = path + ".decoded";
    // The size goes through a file of its own, for example "41 27", because the raw pixels carry
    // none; convert runs only if identify succeeded.
    if (fixture_run(std::string(IDENTIFY) + " -format '%w %h' '" + path + "' > '" + size_file + "'") != 0 ||
        fixture_run(std::string(CONVERT) + " '" + path + "' -auto-orient -depth 8 'rgba:" + raw + "'") != 0) {
        ADD_FAILURE() << "ImageMagick could not decode " << path;
        return p;
    }
    FILE* fp = fopen(size_file.c_str(), "r");
    if (!fp || fscanf(fp, "%d %d", &p.width, &p.height) != 2) ADD_FAILURE() << "no size for " << path;
    if (fp) fclose(fp);
    p.rgba = fixture_read(raw);
    // A full decode has four bytes per pixel: 41 x 27 needs 4428.
    if (p.rgba.size() != size_t(p.width) * p.height * 4) ADD_FAILURE() << "short decode of " << path;
    return p;
}

// Grey, palette, BMP and JPEG files are expected at 32 bits; just the two 24-bit TGAs expect 24.
const std::vector<FormatFixture> FORMAT_FIXTURES = {
    {"rgba.png", "", "PNG32:", 32, 0},
    {"rgb.png", "-alpha off", "PNG24:", 32, 0},
    {"palette.png", "", "PNG8:", 32, 0},
    {"palette_opaque.png", "-alpha off -colors 16 -define png:color-type=3", "", 32, 0},
    {"grey.png", "-alpha off -colorspace Gray -define png:color-type=0", "", 32, 0},
    {"grey4.png", "-alpha off -colorspace Gray -depth 4 -define png:color-type=0 -define png:bit-depth=4", "", 32, 0},
    {"grey1.png", "-alpha off -colorspace Gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1",
     "", 32, 0},
    {"grey_alpha.png", "-colorspace Gray -define png:color-type=4", "", 32, 0},
    {"interlaced.png", "-interlace PNG", "PNG32:", 32, 0},
    {"interlaced_palette.png", "-interlace PNG", "PNG8:", 32, 0},
    {"rgb_trns.png", "-alpha off -transparent black -define png:color-type=2", "", 32, 0},
    {"grey_trns.png", "-alpha off -colorspace Gray -transparent black -define png:color-type=0", "", 32, 0},
    {"rgb24.tga", "-alpha off -compress None", "", 24, 0},
    {"rgba32.tga", "-compress None", "", 32, 0},
    {"rgb24_rle.tga", "-alpha off -compress RLE", "", 24, 0},
    {"rgba32_rle.tga", "-compress RLE", "", 32, 0},
    {"rgb24.bmp", "-alpha off", "BMP3:", 32, 0},
    {"baseline.jpg", "-alpha off -quality 90", "", 32, 2},
    {"progressive.jpg", "-alpha off -quality 90 -interlace JPEG", "", 32, 2},
    {"grey.jpg", "-alpha off -colorspace Gray -quality 90", "", 32, 2},
};

