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

namespace {

// The whole sound of a stream, read from its beginning to its end.
std::vector<float> whole_sound(const AudioPcm& pcm) {
    std::vector<float> out(2 * static_cast<size_t>(pcm.frames));
    audio_pcm_read(pcm, 0, pcm.frames, out.data());
    return out;
}

}  // namespace

// Decoded on a thread of its own, a stream gives the very samples of one
// decoded at once, and of the whole decoding; its first use waits for it.
TEST(AudioStream, DecodingInTheBackgroundGivesTheSameSound) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::vector<char>& file = audio_fixtures().*format.file;
        ASSERT_FALSE(file.empty());
        AudioStream* now = audio_stream_create(file.data(), static_cast<int>(file.size()), format.name);
        std::vector<char> copy = file;
        AudioStream* later = audio_stream_create_decoding(copy.data(), static_cast<int>(copy.size()), format.name);
        copy.assign(copy.size(), 0);  // the stream decodes its own copy
        audio_stream_use_virtual_clock(later);  // waits
        EXPECT_EQ(later->decoder, nullptr);
        EXPECT_EQ(later->pcm.frames, now->pcm.frames);
        AudioPcm whole;
        audio_decode(file.data(), static_cast<int>(file.size()), format.name, &whole);
        EXPECT_EQ(whole.frames, now->pcm.frames);
        EXPECT_TRUE(whole_sound(later->pcm) == whole.samples);
        EXPECT_TRUE(whole_sound(now->pcm) == whole.samples);
        audio_stream_destroy(now);
        audio_stream_destroy(later);
    }
}

TEST(AudioStreamDeathTest, UndecodableFilesAreFatal) {
    const std::vector<char>& hz48 = audio_fixtures().ogg_48k;
    ASSERT_FALSE(hz48.empty());
    std::vector<char> cut(audio_fixtures().ogg.begin(), audio_fixtures().ogg.begin() + 20);
    std::string text(4000, 'x');
    const struct {
        const char* name;
        const char* bytes;
        int size;
        const char* message;
    } cases[] = {
        {"x.ogg", hz48.data(), static_cast<int>(hz48.size()),
         "Music stream x.ogg has a sample rate of 48000 Hz; only 44100 Hz is supported"},
        {"cut.ogg", cut.data(), static_cast<int>(cut.size()), "Music stream cut.ogg is not a valid Ogg Vorbis file"},
        {"text.mp3", text.data(), static_cast<int>(text.size()), "Music stream text.mp3 is neither Ogg Vorbis nor MP3"},
    };
    for (const auto& c : cases) {
        EXPECT_FATAL(audio_stream_create(c.bytes, c.size, c.name), c.message);
        // Decoded in the background: the same message when the stream is
        // first waited for, on the waiting thread.
        EXPECT_FATAL(audio_stream_wait_decoded(audio_stream_create_decoding(c.bytes, c.size, c.name)), c.message);
    }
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

// Seeking and pausing a stream that plays on the device: the position is
// the target at once and monotonic from there, frozen while paused (a seek
// then lands exactly), and the sound at the position is the target's.
TEST(AudioStream, SeekAndPauseWhilePlayingOnTheDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<char>& file = audio_fixtures().ogg;
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(audio_init(44100)) << SDL_GetError();
    AudioStream* s = audio_stream_create(file.data(), static_cast<int>(file.size()), "ref.ogg");
    audio_stream_set_loop(s, false);
    ASSERT_TRUE(audio_stream_play(s));
    const double buffers = 2.0 * audio_device_buffer_frames() / 44100.0;
    // The target in whole frames, never before it.
    auto landed = [](double seconds) { return std::ceil(seconds * 44100.0 - 1e-6) / 44100.0; };
    // Samples the position for `ms` milliseconds: monotonic, and never
    // further from `from` than the time passed (plus the device's buffers).
    auto follows = [&](double from, Uint32 ms) {
        Uint32 start = SDL_GetTicks();
        double last = from;
        while (SDL_GetTicks() - start < ms) {
            double p = audio_stream_seconds(s);
            EXPECT_GE(p, last);
            EXPECT_LE(p, from + (SDL_GetTicks() - start) / 1000.0 + buffers);
            last = p;
            SDL_Delay(2);
        }
        return last;
    };
    // The sound the stream gives at `seconds` (or at its position when
    // `at_position`) is the reference signal there.
    auto sound_is_the_reference_at = [&](double seconds, bool at_position = false) {
        float data[512];
        if (at_position)
            audio_stream_get_data(s, data, 512);
        else
            audio_stream_get_data_at(s, seconds, data, 512);
        int64_t first = static_cast<int64_t>(seconds * 44100.0 + 1e-6);
        double error = 0.0;
        for (int i = 0; i < 512; i++)
            error = std::max(error, static_cast<double>(std::fabs(data[i] - fixture_reference(first + i / 2, i % 2))));
        return error < 0.05;
    };
    SDL_Delay(150);

    // Forward and back while playing.
    for (double target : {0.9, 0.2}) {
        SCOPED_TRACE(target);
        audio_stream_seek(s, target);
        // The target, or a callback later a few frames on.
        EXPECT_GE(audio_stream_seconds(s), landed(target));
        EXPECT_LE(audio_stream_seconds(s), landed(target) + 0.005);
        EXPECT_TRUE(audio_stream_is_playing(s));
        double reached = follows(landed(target), 120);
        EXPECT_GT(reached, landed(target));  // it plays on
        EXPECT_TRUE(sound_is_the_reference_at(audio_stream_seconds(s)));
    }

    // Paused: frozen position, nothing more handed, still playing.
    audio_stream_set_paused(s, true);
    const double frozen = audio_stream_seconds(s);
    const int64_t handed = audio_stream_frames_handed(s);
    SDL_Delay(150);
    EXPECT_EQ(audio_stream_seconds(s), frozen);
    EXPECT_LE(audio_stream_frames_handed(s), handed + audio_device_buffer_frames());
    EXPECT_TRUE(audio_stream_is_playing(s));
    audio_stream_set_paused(s, true);  // again: nothing changes
    EXPECT_EQ(audio_stream_seconds(s), frozen);

    // A seek while paused lands exactly and stays there.
    audio_stream_seek(s, 0.5);
    EXPECT_EQ(audio_stream_seconds(s), landed(0.5));
    SDL_Delay(100);
    EXPECT_EQ(audio_stream_seconds(s), landed(0.5));
    EXPECT_TRUE(sound_is_the_reference_at(landed(0.5), true));

    // Resumed: on from there, in real time (the dummy driver falls behind on
    // a busy machine, hence the long look for a short way).
    audio_stream_set_paused(s, false);
    double reached = follows(landed(0.5), 500);
    EXPECT_GT(reached, 0.5 + 0.05);

    // And to the end as before.
    Uint32 start = SDL_GetTicks();
    while (audio_stream_is_playing(s) && SDL_GetTicks() - start < 5000) SDL_Delay(5);
    EXPECT_FALSE(audio_stream_is_playing(s));
    EXPECT_NEAR(audio_stream_seconds(s), s->pcm.frames / 44100.0, 1e-9);
    audio_stream_destroy(s);
}

// The soundtrack is decoded as it is read, from its file: spans read in any
// order (on, back, across the blocks the decoder keeps, at the very end,
// partly outside the sound) are the very samples of the whole decoding,
// and the stream keeps a small part of the memory the whole sound takes.
TEST(Soundtrack, DecodedOnDemandInAnyOrderAsTheWholeDecoding) {
    std::ifstream f(PLUVOS_DEMO_DIR "/data/common/music/das-zentrolu.ogg", std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(f)), {});
    ASSERT_FALSE(file.empty());
    AudioPcm whole;
    audio_decode(file.data(), static_cast<int>(file.size()), "das-zentrolu.ogg", &whole);
    AudioStream* s = audio_stream_create(file.data(), static_cast<int>(file.size()), "das-zentrolu.ogg");
    ASSERT_NE(s->pcm.on_demand, nullptr);
    ASSERT_EQ(s->pcm.frames, whole.frames);
    EXPECT_LT(audio_pcm_bytes(s->pcm) * 8, whole.samples.size() * sizeof(float));
    const int64_t end = whole.frames;
    const struct {
        int64_t first, count;
    } spans[] = {{0, 1024},          {1024, 5000},     {3000000, 4096}, {100, 700},
                 {2999999, 20000},   {end - 300, 300}, {end - 10, 50},  {-40, 100},
                 {4096 * 700 - 1, 2}, {1500000, 1},     {0, 1}};
    for (const auto& span : spans) {
        SCOPED_TRACE(testing::Message() << span.first << " + " << span.count);
        std::vector<float> got(2 * static_cast<size_t>(span.count), -9.0f);
        audio_pcm_read(s->pcm, span.first, span.count, got.data());
        for (int64_t i = 0; i < span.count; i++) {
            const int64_t frame = span.first + i;
            for (int c = 0; c < 2; c++) {
                const float want = frame >= 0 && frame < end ? whole.samples[2 * frame + c] : 0.0f;
                ASSERT_EQ(got[2 * i + c], want) << "frame " << frame;
            }
        }
    }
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
