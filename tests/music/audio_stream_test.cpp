// The audio stream on generated Ogg Vorbis and MP3 files: decoded length,
// samples at the position, the end of playback, and the device clock.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio_stream.h"
#include "support/death.h"

namespace {

const int kFrames = 44100 + 12345;  // 1.28 s, not a multiple of any codec block

// The reference signal: 440 Hz on the left, 660 Hz on the right.
float reference(int64_t frame, int channel) {
    double f = channel == 0 ? 440.0 : 660.0;
    return static_cast<float>(0.5 * std::sin(2.0 * M_PI * f * static_cast<double>(frame) / 44100.0));
}

void write_u32(std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }
void write_u16(std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }

// Encoded fixtures, made once per test program with ffmpeg in a private
// temporary folder.
struct Fixtures {
    std::string dir;
    std::vector<char> ogg, mp3, ogg_48k;

    Fixtures() {
        char tmpl[] = "/tmp/pluvos-audio-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        write_wav(dir + "/ref.wav", 44100);
        write_wav(dir + "/ref48.wav", 48000);
        ogg = encode("ref.wav", "-c:a libvorbis -q:a 6", "ref.ogg");
        mp3 = encode("ref.wav", "-c:a libmp3lame -b:a 192k", "ref.mp3");
        ogg_48k = encode("ref48.wav", "-c:a libvorbis", "ref48.ogg");
    }
    ~Fixtures() {
        if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
    }

    void write_wav(const std::string& path, int rate) {
        std::ofstream out(path, std::ios::binary);
        uint32_t data_bytes = kFrames * 4;
        out.write("RIFF", 4);
        write_u32(out, 36 + data_bytes);
        out.write("WAVEfmt ", 8);
        write_u32(out, 16);
        write_u16(out, 1);
        write_u16(out, 2);
        write_u32(out, static_cast<uint32_t>(rate));
        write_u32(out, static_cast<uint32_t>(rate) * 4);
        write_u16(out, 4);
        write_u16(out, 16);
        out.write("data", 4);
        write_u32(out, data_bytes);
        for (int i = 0; i < kFrames; i++)
            for (int c = 0; c < 2; c++)
                write_u16(out, static_cast<uint16_t>(static_cast<int16_t>(
                                   std::lrint(reference(i, c) * 32767.0f))));
    }

    std::vector<char> encode(const char* in, const char* codec, const char* out) {
        std::string cmd = "ffmpeg -hide_banner -loglevel error -y -i " + dir + "/" + in + " " +
                          codec + " " + dir + "/" + out;
        if (std::system(cmd.c_str()) != 0) return {};
        std::ifstream f(dir + "/" + out, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(f), {});
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

struct Format {
    const char* name;
    std::vector<char> Fixtures::*file;
};

const Format kFormats[] = {{"ogg", &Fixtures::ogg}, {"mp3", &Fixtures::mp3}};

}  // namespace

TEST(AudioStream, DecodedLengthSamplesAndEndOnTheVirtualClock) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::vector<char>& file = fixtures().*format.file;
        ASSERT_FALSE(file.empty()) << "ffmpeg could not make the fixture";
        AudioStream* s = audio_stream_create(file.data(), static_cast<int>(file.size()), format.name);
        // Gapless decoding: the length is the encoded signal's, within 1 ms.
        EXPECT_NEAR(static_cast<double>(s->pcm.frames), kFrames, 44.1);
        audio_stream_use_virtual_clock(s);
        EXPECT_FALSE(audio_stream_is_playing(s));
        ASSERT_TRUE(audio_stream_play(s));
        EXPECT_TRUE(audio_stream_is_playing(s));
        audio_stream_set_virtual_seconds(s, 1000.0);
        EXPECT_NEAR(audio_stream_seconds(s), s->pcm.frames / 44100.0, 1e-9);
        EXPECT_NEAR(audio_stream_seconds(s), kFrames / 44100.0, 0.001);
        EXPECT_FALSE(audio_stream_is_playing(s));

        // The samples returned are the signal's at the position.
        for (double seconds : {0.25, 0.5, 1.0}) {
            audio_stream_set_virtual_seconds(s, seconds);
            EXPECT_TRUE(audio_stream_is_playing(s));
            EXPECT_NEAR(audio_stream_seconds(s), seconds, 1e-9);
            float data[1024];
            audio_stream_get_data(s, data, 1024);
            int64_t first = std::lround(seconds * 44100.0);
            double error = 0.0;
            for (int i = 0; i < 1024; i++)
                error = std::max(error, static_cast<double>(std::fabs(data[i] - reference(first + i / 2, i % 2))));
            EXPECT_LT(error, 0.05) << "at " << seconds << " s";
        }
        // Past the end the data is silence.
        audio_stream_set_virtual_seconds(s, 1000.0);
        float tail[8];
        audio_stream_get_data(s, tail, 8);
        for (float v : tail) EXPECT_EQ(v, 0.0f);
        audio_stream_destroy(s);
    }
}

TEST(AudioStreamDeathTest, UndecodableFilesAreFatal) {
    const std::vector<char>& hz48 = fixtures().ogg_48k;
    ASSERT_FALSE(hz48.empty());
    EXPECT_FATAL(audio_stream_create(hz48.data(), static_cast<int>(hz48.size()), "x.ogg"),
                 "Music stream x.ogg has a sample rate of 48000 Hz; only 44100 Hz is supported");
    std::vector<char> cut(fixtures().ogg.begin(), fixtures().ogg.begin() + 20);
    EXPECT_FATAL(audio_stream_create(cut.data(), static_cast<int>(cut.size()), "cut.ogg"),
                 "Music stream cut.ogg is not a valid Ogg Vorbis file");
    std::string text(4000, 'x');
    EXPECT_FATAL(audio_stream_create(text.data(), static_cast<int>(text.size()), "text.mp3"),
                 "Music stream text.mp3 is neither Ogg Vorbis nor MP3");
}

// On the device (the dummy driver plays in real time) the position is
// monotonic, never ahead of the frames handed to the device and never behind
// them by more than the buffer plus one callback period; playback ends by
// itself at the end of the stream.
TEST(AudioStream, DeviceClockFollowsTheFramesHanded) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<char>& file = fixtures().ogg;
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(audio_get_version() >> 16, 0x0204u);
    ASSERT_TRUE(audio_init(44100)) << SDL_GetError();
    AudioStream* s = audio_stream_create(file.data(), static_cast<int>(file.size()), "ref.ogg");
    audio_stream_set_loop(s, false);
    audio_stream_set_volume(s, 0.5f);
    ASSERT_TRUE(audio_stream_play(s));
    ASSERT_TRUE(audio_stream_is_playing(s));
    const double slack = 2.0 * audio_device_buffer_frames();
    double last = 0.0;
    int samples = 0;
    Uint32 start = SDL_GetTicks();
    while (audio_stream_is_playing(s) && SDL_GetTicks() - start < 10000) {
        double before = static_cast<double>(audio_stream_frames_handed(s));
        double position = audio_stream_seconds(s) * 44100.0;
        double after = static_cast<double>(audio_stream_frames_handed(s));
        ASSERT_GE(position, last);
        if (position < s->pcm.frames) {
            ASSERT_LE(position, after + 1e-6);
            ASSERT_GE(position, before - slack);
        }
        last = position;
        samples++;
        SDL_Delay(1);
    }
    EXPECT_FALSE(audio_stream_is_playing(s));
    EXPECT_NEAR(audio_stream_seconds(s), s->pcm.frames / 44100.0, 1e-9);
    // The clock follows the device, which plays in about real time: the
    // dummy driver takes its first two buffers at once and sleeps whole
    // milliseconds per buffer, so it finishes up to ~60 ms early.
    EXPECT_GE(SDL_GetTicks() - start, static_cast<Uint32>(1000.0 * kFrames / 44100.0) - 100);
    EXPECT_GT(samples, 100);
    audio_stream_destroy(s);
}

// The production soundtrack made by the build: 44.1 kHz stereo that lasts a
// few beats beyond beat 288 at 130 bpm, quiet in the intro and the breakdown,
// loud in the full sections.
TEST(Soundtrack, LengthAndSectionLevels) {
    std::ifstream f(PLUVOS_DEMO_DIR "/data/common/music/das-zentrolu.ogg", std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(f)), {});
    ASSERT_FALSE(file.empty());
    AudioPcm pcm;
    audio_decode(file.data(), static_cast<int>(file.size()), "das-zentrolu.ogg", &pcm);
    double beats = pcm.frames / 44100.0 / 60.0 * 130.0;
    EXPECT_GT(beats, 290.0);
    EXPECT_LT(beats, 300.0);
    auto rms = [&](double from_beat, double to_beat) {
        int64_t a = static_cast<int64_t>(from_beat * 60.0 / 130.0 * 44100.0);
        int64_t b = static_cast<int64_t>(to_beat * 60.0 / 130.0 * 44100.0);
        double sum = 0.0;
        for (int64_t i = 2 * a; i < 2 * b; i++) sum += pcm.samples[i] * pcm.samples[i];
        return std::sqrt(sum / (2.0 * (b - a)));
    };
    double intro = rms(4, 16), city = rms(40, 64), breakdown = rms(72, 88), bots = rms(208, 248);
    EXPECT_GT(city, 2.0 * intro);
    EXPECT_GT(city, 2.0 * breakdown);
    EXPECT_GT(bots, 2.0 * breakdown);
    EXPECT_GT(intro, 0.01);  // the intro is quiet, not silent
}
