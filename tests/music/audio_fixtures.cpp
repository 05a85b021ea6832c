// Generation of the encoded sound fixtures.
#include "music/audio_fixtures.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Bytes go out in the machine's own order; WAV fields are little-endian, so this needs a
// little-endian host.
void write_u32(std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }
void write_u16(std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }

void write_wav(const std::string& path, int rate) {
    std::ofstream out(path, std::ios::binary);
    // Four bytes per frame: two channels of 16 bits.
    uint32_t data_bytes = kFixtureFrames * 4;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36.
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
    // The samples are the same whatever the rate in the header, so the 48000 Hz file holds the
    // same frames, only labelled to play faster.
    for (int i = 0; i < kFixtureFrames; i++)
        for (int c = 0; c < 2; c++)
            write_u16(out, static_cast<uint16_t>(static_cast<int16_t>(
                               std::lrint(fixture_reference(i, c) * 32767.0f))));
}

// Returns an empty vector when ffmpeg fails, which the tests check before using a fixture. The
// paths are not quoted, so they must hold no spaces.
std::vector<char> encode(const std::string& dir, const char* in, const char* codec, const char* out) {
    std::string cmd = "ffmpeg -hide_banner -loglevel error -y -i " + dir + "/" + in + " " + codec +
                      " " + dir + "/" + out;
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream f(dir + "/" + out, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

float fixture_reference(int64_t frame, int channel) {
    double f = channel == 0 ? 440.0 : 660.0;
    return static_cast<float>(0.5 * std::sin(2.0 * M_PI * f * static_cast<double>(frame) / 44100.0));
}

AudioFixtures::AudioFixtures() {
    // mkdtemp writes the folder's name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/pluvos-audio-XXXXXX";
    // On failure dir and the encoded files stay empty, and the destructor has nothing to remove.
    if (mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    creator = getpid();
    write_wav(dir + "/ref.wav", 44100);
    write_wav(dir + "/ref48.wav", 48000);
    ogg = encode(dir, "ref.wav", "-c:a libvorbis -q:a 6", "ref.ogg");
    mp3 = encode(dir, "ref.wav", "-c:a libmp3lame -b:a 192k", "ref.mp3");
    ogg_48k = encode(dir, "ref48.wav", "-c:a libvorbis", "ref48.ogg");
}

AudioFixtures::~AudioFixtures() {
    // Death tests exit from forked children; only the creator removes.
    if (!dir.empty() && getpid() == creator) std::system(("rm -rf " + dir).c_str());
}

AudioFixtures& audio_fixtures() {
    // Made at the first call and shared by later ones, so ffmpeg runs once per process.
    static AudioFixtures f;
    return f;
}

bool write_bytes(const std::string& path, const void* bytes, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(bytes, 1, size, f) == size;
    // fclose comes first so that the file is closed even after a short write; it also reports
    // errors from flushing the last bytes.
    return fclose(f) == 0 && ok;
}
