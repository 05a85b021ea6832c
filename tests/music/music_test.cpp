// The music description, the extension choice and the beat clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "music/audio_fixtures.h"
#include "music/music_folder.h"
#include "support/death.h"
#include "util/music/music.h"

namespace {

// Checks how Music turns a description or a bare stream name into a playing stream with a beat
// clock, and which fatal message each broken input gives. Each test builds its own MusicFolder and
// loads files from it by path. Tests that need exact times switch to the virtual clock before play
// and then set the seconds by hand; another lets real time run. The fixture selects SDL's dummy
// audio driver before a test body creates its Music.
struct MusicTest : ::testing::Test {
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

}  // namespace

using MusicDeathTest = MusicTest;

// The description's file names are relative to its own folder, never to the
// working folder; the MIDI file's tempo becomes the beat clock's.
TEST_F(MusicTest, DescriptionAndBeatClock) {
    MusicFolder folder;
    Music music(folder.description("").c_str());
    ASSERT_NE(music.midi, nullptr);
    EXPECT_EQ(music.midi->tracks.size(), 2u);
    EXPECT_FLOAT_EQ(music.bpm, 130.0f);
    // The decoded length may differ from the fixture's by 44.1 frames, which is one millisecond at
    // 44100 frames per second.
    EXPECT_NEAR(static_cast<double>(music.stream->pcm.frames), kFixtureFrames, 44.1);
    music.use_virtual_clock();
    music.set_volume(1.0f);
    music.play();
    EXPECT_TRUE(music.is_playing());
    // At 130 beats per minute, 0.6 s is 0.6 * 130 / 60 = 1.3 beats. The last row keeps 1.2 s and
    // adds an offset of 2, so 2.6 becomes 4.6: the offset counts in beats and leaves seconds()
    // unchanged.
    struct Case { double seconds, offset, beats; } cases[] = {
        {0.0, 0.0, 0.0}, {0.6, 0.0, 1.3}, {1.2, 0.0, 2.6}, {1.2, 2.0, 4.6}};
    for (const Case& c : cases) {
        music.beat_offset = static_cast<float>(c.offset);
        music.set_virtual_seconds(c.seconds);
        EXPECT_DOUBLE_EQ(music.seconds(), c.seconds);
        EXPECT_DOUBLE_EQ(music.beats(), c.seconds * 0.016666666666666666 * 130.0 + c.offset);
        EXPECT_NEAR(music.beats(), c.beats, 1e-9);
    }
    float samples[64];
    // The clock still stands at 1.2 s from the last case, so the first sample should be the
    // fixture's frame 1.2 * 44100 = 52920.
    music.get_sample_data(samples, 64);
    EXPECT_NEAR(samples[0], fixture_reference(52920, 0), 0.05);
    music.set_virtual_seconds(2.0);
    EXPECT_FALSE(music.is_playing());
}

// A bare stream name plays without a MIDI file, at 999 beats per minute;
// the extension test ignores case.
TEST_F(MusicTest, BareStreamNameIgnoresCase) {
    MusicFolder folder;
    const std::vector<char>& ogg = audio_fixtures().ogg;
    std::string path = folder.dir + "/music/SONG.OGG";
    ASSERT_TRUE(write_bytes(path, ogg.data(), ogg.size()));
    Music music(path.c_str());
    EXPECT_EQ(music.midi, nullptr);
    EXPECT_FLOAT_EQ(music.bpm, 999.0f);
    music.use_virtual_clock();
    music.play();
    music.set_virtual_seconds(1.0);
    // One second at 999 beats per minute is 999 / 60 = 16.65 beats.
    EXPECT_NEAR(music.beats(), 16.65, 1e-9);
}

TEST_F(MusicTest, PlaysOnTheDevice) {
    MusicFolder folder;
    Music music(folder.description("").c_str());
    music.set_volume(1.0f);
    music.play();
    EXPECT_TRUE(music.is_playing());
    // An unknown amount of real time passes between the two readings, so only their order is
    // checked: the beat must not go back.
    double first = music.beats();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(music.beats(), first);
}

TEST_F(MusicDeathTest, BrokenDescriptions) {
    MusicFolder folder;
    const std::string m = folder.dir + "/music/";
    struct Case { std::string name, text, message; } cases[] = {
        {"a.xml", "<modulators mididata_filename=\"song.mid\"/>",
         "Music description " + m + "a.xml: the element \"modulators\" has no attribute \"stream_filename\""},
        {"b.xml", "<modulators stream_filename=\"song.ogg\"/>",
         "Music description " + m + "b.xml: the element \"modulators\" has no attribute \"mididata_filename\""},
        {"c.xml", "<music stream_filename=\"song.ogg\" mididata_filename=\"song.mid\"/>", "element is NULL"},
        {"d.xml", "<modulators stream_filename=\"song.ogg\"",
         "Could not load " + m + "d.xml. Error='Error parsing Element.'. Exiting.\n"},
        {"e.xml", "<modulators stream_filename=\"none.ogg\" mididata_filename=\"song.mid\"/>",
         "Failed to read music data from " + m + "none.ogg!"},
        {"f.xml", "<modulators stream_filename=\"song.ogg\" mididata_filename=\"none.mid\"/>",
         "NULL-buffer specified"},
        {"g.xml", "<modulators stream_filename=\"desc.xml\" mididata_filename=\"song.mid\"/>",
         "Music stream " + m + "desc.xml is neither Ogg Vorbis nor MP3"},
    };
    // Row g.xml names desc.xml as its stream, so that file has to exist before the loop. Without
    // it the row would fail on reading the file instead of on its format.
    folder.description("");
    for (const Case& c : cases) {
        std::string path = folder.write(c.name, c.text);
        EXPECT_FATAL(Music music(path.c_str()), c.message);
    }
    // The folder holds no song.wav, so this message shows that the extension is judged before a
    // missing file is noticed.
    EXPECT_FATAL(Music music((m + "song.wav").c_str()), "Music format .wav not supported");
    EXPECT_FATAL(Music music((m + "missing.xml").c_str()),
                 "Could not load " + m + "missing.xml. Error='Failed to open file'. Exiting.\n");
    EXPECT_FATAL(Music music((m + "missing.mp3").c_str()),
                 "Failed to read music data from " + m + "missing.mp3!");
    Music music(folder.description("").c_str());
    EXPECT_FATAL(music.get_sample_data(nullptr, 1024), "Invalid buffer");
}

// A description whose MIDI file states a tempo of 0 never starts a clock.
TEST_F(MusicDeathTest, ZeroTempoNeverReachesTheClock) {
    // A tempo of 0 is stored as three zero bytes in the first track of the file, the one the
    // message calls track 1.
    MusicFolder folder(0);
    EXPECT_FATAL(Music music(folder.description("").c_str()),
                 "MIDI tempo event in track 1 sets 0 microseconds per quarter note: the tempo must be above 0");
}
