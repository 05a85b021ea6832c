// The in-process Demo and its test scenes; PNG and WAV readers for the
// captures they make.
#include "offline/demo_fixture.h"

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "support/gl_context.h"
#include "util/data/datafile.h"
#include "util/music/music.h"
#include "util/texture/png_loader.h"

// Lets tests run a Demo inside their own process and examine what it drew and played. The process
// moves to the demo folder, then the GL context and the data file are made ready, and only then is
// the Demo built on the caller's timeline. One scene draws a known picture and another records the
// clocks at each render, while the readers load captured files back for comparison.
std::unique_ptr<Demo> make_test_demo(int width, int height, const std::vector<TimelineEntry>& timeline) {
    // The last argument is 0, so a driver already set in the environment is kept.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(PLUVOS_DEMO_DIR) != 0) {
        ADD_FAILURE() << "no demo folder " << PLUVOS_DEMO_DIR;
        return nullptr;
    }
    test_gl_context(width, height);
    // Each run starts with an empty queue: an earlier test's run in the same
    // process may have left its quit request or key presses behind.
    SDL_Event stale;
    while (SDL_PollEvent(&stale)) {
    }
    static bool data_read = false;
    if (!data_read) {
        data_mode = DATA_READ;
        read_datafile();
        data_read = true;
    }
    std::unique_ptr<Demo> demo(new Demo(16.0f / 9.0f, timeline));
    demo->resize(width, height);
    return demo;
}

void FlashScene::init() {}

void FlashScene::render() {
    // The base resize has set the scissor box to the picture.
    glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor test, so the white fills only the picture and leaves pixels
    // outside the box as they were.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void ProbeScene::init() {}

void ProbeScene::render() {
    ProbeRender r;
    r.beat = static_cast<float>(music->beats());
    r.seconds = music->seconds();
    // A held clock is recorded as virtual too, so such renders do not count towards the time
    // before the quit.
    r.virtual_clock = music->stream->virtual_clock || music->holding;
    r.wall_seconds = platform_ticks_seconds();
    renders.push_back(r);
    if (quit_pushed || r.virtual_clock) return;
    // Time runs from the first render on the real clock. The current one is already in the list,
    // so the search finds at least that; with quit_after_seconds at 0 it asks to quit at once.
    double first_wall = 0.0;
    for (const ProbeRender& seen : renders) {
        if (!seen.virtual_clock) {
            first_wall = seen.wall_seconds;
            break;
        }
    }
    if (r.wall_seconds - first_wall >= quit_after_seconds) {
        SDL_Event quit;
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        quit_pushed = true;
    }
}

RgbaImage read_png(const std::string& path) {
    RgbaImage out;
    FILE* fp = fopen(path.c_str(), "rb");
    // An image without pixels stands for failure, which lets a caller read numbered frames until
    // one is missing.
    if (fp == nullptr) return out;
    Image image;
    bool ok = png_read(fp, &image);
    fclose(fp);
    if (!ok) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    const size_t stride = static_cast<size_t>(out.width) * 4;
    out.rgba.resize(stride * out.height);
    // The loader delivers rows bottom first.
    for (int y = 0; y < out.height; ++y) {
        // Row y comes from row height - 1 - y: with 360 rows, the top row is the loader's row 359.
        memcpy(&out.rgba[stride * y], image.pixels + stride * (out.height - 1 - y), stride);
    }
    image_free(&image);
    return out;
}

namespace {
// The top byte is widened to unsigned before the shift, because a value of 128 or more would not
// fit a signed int.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}  // namespace

MonoSound read_wav_mono(const std::string& path) {
    MonoSound out;
    FILE* fp = fopen(path.c_str(), "rb");
    if (fp == nullptr) return out;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), fp)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(fp);
    if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) || memcmp(&bytes[8], "WAVE", 4)) return out;
    int channels = 0, bits = 0;
    // Chunks start after the 12-byte RIFF header. The format chunk must come before the data
    // chunk, which is accepted only as 16-bit samples.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le32(&bytes[at + 4]);
        const size_t body = at + 8;
        if (body + size > bytes.size()) break;
        if (!memcmp(&bytes[at], "fmt ", 4) && size >= 16) {
            channels = le16(&bytes[body + 2]);
            out.rate = static_cast<int>(le32(&bytes[body + 4]));
            bits = le16(&bytes[body + 14]);
        } else if (!memcmp(&bytes[at], "data", 4) && channels > 0 && bits == 16) {
            // Division drops an incomplete last frame: 10 bytes of stereo give 10 / 4 = 2 frames.
            const size_t frames = size / (2 * channels);
            out.samples.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c) {
                    // The cast restores the sign: bytes 0x00 0xc0 become -16384, or -0.5. Dividing
                    // the sum by the channel count then keeps the mix within -1 to 1.
                    sum += static_cast<int16_t>(le16(&bytes[body + 2 * (f * channels + c)])) / 32768.0f;
                }
                out.samples[f] = sum / channels;
            }
            return out;
        }
        // Chunks are padded to an even length, so a body of 5 bytes at offset 20 puts the next
        // chunk at 26.
        at = body + size + (size & 1);
    }
    out.samples.clear();
    return out;
}
