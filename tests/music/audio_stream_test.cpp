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
#include "music/audio_fixtures.h"
#include "support/death.h"

namespace {

struct Format {
    const char* name;
    std::vector<char> AudioFixtures::*file;
};

const Format kFormats[] = {{"ogg", &AudioFixtures::ogg}, {"mp3", &AudioFixtures::mp3}};

}  // namespace

TEST(AudioStream, DecodedLengthSamplesAndEndOnTheVirtualClock) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::vector<char>& file = audio_fixtures().*format.file;
        ASSERT_FALSE(file.empty()) << "ffmpeg could not make the fixture";
        AudioStream* s = audio_stream_create(file.data(), static_cast<int>(file.size()), format.name);
        // Gapless decoding: the length is the encoded signal's, within 1 ms.
        EXPECT_NEAR(static_cast<double>(s->pcm.frames), kFixtureFrames, 44.1);
        audio_stream_use_virtual_clock(s);
        EXPECT_FALSE(audio_stream_is_playing(s));
        ASSERT_TRUE(audio_stream_play(s));
        EXPECT_TRUE(audio_stream_is_playing(s));
        audio_stream_set_virtual_seconds(s, 1000.0);
        EXPECT_NEAR(audio_stream_seconds(s), s->pcm.frames / 44100.0, 1e-9);
        EXPECT_NEAR(audio_stream_seconds(s), kFixtureFrames / 44100.0, 0.001);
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
                error = std::max(error, static_cast<double>(std::fabs(data[i] - fixture_reference(first + i / 2, i % 2))));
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
    const std::vector<char>& hz48 = audio_fixtures().ogg_48k;
    ASSERT_FALSE(hz48.empty());
    EXPECT_FATAL(audio_stream_create(hz48.data(), static_cast<int>(hz48.size()), "x.ogg"),
                 "Music stream x.ogg has a sample rate of 48000 Hz; only 44100 Hz is supported");
    std::vector<char> cut(audio_fixtures().ogg.begin(), audio_fixtures().ogg.begin() + 20);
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
    const std::vector<char>& file = audio_fixtures().ogg;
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
    EXPECT_GE(SDL_GetTicks() - start, static_cast<Uint32>(1000.0 * kFixtureFrames / 44100.0) - 100);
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
