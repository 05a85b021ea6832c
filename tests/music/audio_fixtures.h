// Encoded sound fixtures for the music tests, made once per test program with
// ffmpeg in a private temporary folder (removed at exit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

const int kFixtureFrames = 44100 + 12345;  // 1.28 s, not a multiple of any codec block

// The reference signal: 440 Hz on the left, 660 Hz on the right, amplitude 0.5.
float fixture_reference(int64_t frame, int channel);

struct AudioFixtures {
    std::string dir;  // the temporary folder; tests may add files to it
    std::vector<char> ogg, mp3, ogg_48k;
    int creator = 0;  // process id of the maker

    AudioFixtures();
    ~AudioFixtures();
};

AudioFixtures& audio_fixtures();

// Writes `bytes` to `path`; false on failure.
bool write_bytes(const std::string& path, const void* bytes, size_t size);
