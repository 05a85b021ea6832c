// Common set-up of the effect tests.
#include "effects_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/gl_context.h"
#include "util/data/datafile.h"

// Prepares GL for a test, moves pictures between GL, memory and PNG files, and generates the
// textures and tones the effects are fed with. effects_test_setup comes first, since reading
// pixels and making textures need its context. Pixels stay bottom row first, as GL delivers them,
// until write_picture_png turns them over. The PNG and Ogg writers report failure as an empty
// path, which a test can assert on.
void effects_test_setup(int width, int height) {
    // The 0 keeps a driver already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(chdir(PLUVOS_SOURCE_DIR), 0);
    data_mode = DATA_LOOSE;
    test_gl_context(width, height);
    test_gl_clean_state(width, height);
}

void use_threadsafe_death_tests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

Picture read_picture(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * height * 4);
    // Picture::at assumes rows of exactly width * 4 bytes; an alignment of 8 would pad odd widths.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;
}

std::string write_picture_png(const Picture& picture, const char* name) {
    std::string dir = std::string(PLUVOS_DEMO_DIR) + "/../effects-shots";
    // An existing folder is fine, so the result is ignored; a real failure shows at fopen.
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return "";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng errors in the calls below jump back here with a non-zero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return "";
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(size_t(picture.width) * 3);
    // PNG wants the top row first, so y runs downwards; copying 3 of the 4 bytes drops alpha.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) memcpy(&row[3 * size_t(x)], picture.at(x, y), 3);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return path;
}

Texture make_texture(int width, int height, void (*texel)(int x, int y, unsigned char* rgb)) {
    Texture t;
    t.width = width;
    t.height = height;
    t.bits_per_pixel = 24;
    t.pixel_format = GL_RGB;
    t.internal_format = 3;
    t.pixels = (unsigned char*)malloc(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) texel(x, y, t.pixels + 3 * (size_t(y) * width + x));
    t.create();
    return t;
}

void test_picture_texel(int x, int y, unsigned char* rgb) {
    unsigned char grey = ((x / 32 + y / 32) % 2) ? 150 : 100;
    rgb[0] = rgb[1] = rgb[2] = grey;
    if (y >= 16 && y < 40) {
        // x 0..85 gives 0, 86..170 gives 1 and 171..255 gives 2; from 256 on no channel is bright.
        int bar = x * 3 / 256;  // thirds of a 256-wide picture
        rgb[0] = bar == 0 ? 220 : 30;
        rgb[1] = bar == 1 ? 220 : 30;
        rgb[2] = bar == 2 ? 220 : 30;
    }
}

namespace {

// The folder of the generated streams, removed by the process that made it.
struct SoundFolder {
    std::string dir;
    int creator = 0;
    SoundFolder() {
        char tmpl[] = "/tmp/pluvos-effects-XXXXXX";
        // mkdtemp fills in the X's in place, hence the writable array; on failure dir stays empty
        // and make_test_ogg returns "".
        if (mkdtemp(tmpl) != nullptr) dir = tmpl;
        creator = getpid();
    }
    ~SoundFolder() {
        // A forked child inherits this object, and the pid check keeps its exit from deleting the
        // parent's folder.
        if (!dir.empty() && getpid() == creator) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

SoundFolder& sound_folder() {
    static SoundFolder folder;
    return folder;
}

// Bytes go out in host order, which matches WAV only on a little-endian machine.
void put_u32(FILE* f, unsigned v) { fwrite(&v, 4, 1, f); }
void put_u16(FILE* f, unsigned short v) { fwrite(&v, 2, 1, f); }

}  // namespace

std::string make_test_ogg(const char* name, double hz, double amplitude, double seconds) {
    const std::string& dir = sound_folder().dir;
    if (dir.empty()) return "";
    const int rate = 44100;
    unsigned frames = unsigned(seconds * rate);
    std::string wav = dir + "/" + name + ".wav", ogg = dir + "/" + name + ".ogg";
    FILE* f = fopen(wav.c_str(), "wb");
    if (f == nullptr) return "";
    fwrite("RIFF", 1, 4, f);
    // One second is 44100 frames of 4 bytes, so 176400 data bytes and 176436 here.
    put_u32(f, 36 + frames * 4);
    fwrite("WAVEfmt ", 1, 8, f);
    put_u32(f, 16);
    put_u16(f, 1);
    put_u16(f, 2);
    put_u32(f, rate);
    put_u32(f, rate * 4);
    put_u16(f, 4);
    put_u16(f, 16);
    fwrite("data", 1, 4, f);
    put_u32(f, frames * 4);
    for (unsigned i = 0; i < frames; ++i) {
        // Amplitude 0.4 peaks at 13107; above 1 the value would no longer fit a short.
        short v = short(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / rate) * 32767.0));
        put_u16(f, (unsigned short)v);
        put_u16(f, (unsigned short)v);
    }
    // Closing flushes the samples before ffmpeg reads them.
    fclose(f);
    // With -y a repeated name replaces the earlier file instead of prompting.
    std::string cmd = "ffmpeg -hide_banner -loglevel error -y -i '" + wav + "' -c:a libvorbis -q:a 8 '" + ogg + "'";
    if (std::system(cmd.c_str()) != 0) return "";
    return ogg;
}
