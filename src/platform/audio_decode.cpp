// Complete decoding of an in-memory Ogg Vorbis (libvorbisfile) or MP3
// (libmpg123) file to float stereo PCM at 44100 Hz.
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/audio_source.h"
#include "platform/audio_stream.h"
#include "util/util/fatal.h"

namespace {

// Appends `frames` frames of `channels` (1 or 2) interleaved floats as stereo.
// The buffer was reserved at its length (reserve_frames): the frames are
// copied in behind what is there, never written twice (a resize would first
// clear every new float).
void append_frames(AudioPcm* pcm, const float* in, long frames, int channels) {
    enum { CHUNK = 1024 };
    float stereo[2 * CHUNK];
    for (long first = 0; first < frames; first += CHUNK) {
        const long n = std::min<long>(CHUNK, frames - first);
        const float* from = in + first * channels;
        for (long i = 0; i < n; i++) {
            stereo[2 * i] = from[i * channels];
            stereo[2 * i + 1] = from[i * channels + channels - 1];
        }
        pcm->samples.insert(pcm->samples.end(), stereo, stereo + 2 * n);
    }
    pcm->frames += frames;
}

// Makes room for the `frames` the file says it holds before decoding, so that
// the decoded music is written once instead of being copied on every
// doubling of its buffer (a copy of up to 48 MB, and the peak twice that). A
// length past twenty minutes is not believed (a broken header must not make
// a small machine set aside gigabytes): the buffer then grows as it goes.
// The buffer is asked for in 2 MB pages where the system has them: written
// once from end to end, it then costs a few dozen page faults instead of
// some twelve thousand.
void reserve_frames(AudioPcm* pcm, long long frames) {
    const long long LONGEST_BELIEVED = 20LL * 60 * AUDIO_RATE;
    if (frames <= 0 || frames > LONGEST_BELIEVED) return;
    pcm->samples.reserve(2 * static_cast<size_t>(frames));
    const size_t HUGE_PAGE = 2u << 20;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(pcm->samples.data());
    const uintptr_t end = begin + pcm->samples.capacity() * sizeof(float);
    const uintptr_t first = (begin + HUGE_PAGE - 1) & ~static_cast<uintptr_t>(HUGE_PAGE - 1);
    const uintptr_t last = end & ~static_cast<uintptr_t>(HUGE_PAGE - 1);
    // Only advice: without huge pages the buffer works the same.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// A decoding failure's message, formatted into `error`; always false.
bool fail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool fail(std::string* error, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    *error = text;
    return false;
}

bool check_format(const char* name, long rate, int channels, std::string* error) {
    if (rate != AUDIO_RATE)
        return fail(error, "Music stream %s has a sample rate of %li Hz; only %i Hz is supported", name, rate,
                    static_cast<int>(AUDIO_RATE));
    if (channels < 1 || channels > 2)
        return fail(error, "Music stream %s has %i channels; only mono and stereo are supported", name,
                    channels);
    return true;
}

// Decodes the whole file, checking every packet and link. With `keep` the
// sound goes into `pcm`; without, only pcm->frames counts it (a check of a
// file that is then decoded on demand).
bool decode_vorbis(MemorySource* src, const char* name, AudioPcm* pcm, std::string* error, bool keep) {
    OggVorbis_File vf;
    if (ov_open_callbacks(src, &vf, nullptr, 0, MEMORY_VORBIS_CALLBACKS) != 0)
        return fail(error, "Music stream %s is not a valid Ogg Vorbis file", name);
    if (keep) reserve_frames(pcm, ov_pcm_total(&vf, -1));
    std::vector<float> frame_buffer;
    for (;;) {
        float** channels_pcm;
        int link;
        long frames = ov_read_float(&vf, &channels_pcm, 4096, &link);
        if (frames == 0) break;
        if (frames < 0) {
            ov_clear(&vf);
            return fail(error, "Music stream %s: Ogg Vorbis data is corrupt", name);
        }
        vorbis_info* info = ov_info(&vf, link);
        if (!check_format(name, info->rate, info->channels, error)) {
            ov_clear(&vf);
            return false;
        }
        if (!keep) {
            pcm->frames += frames;
            continue;
        }
        frame_buffer.resize(static_cast<size_t>(frames) * info->channels);
        for (long i = 0; i < frames; i++)
            for (int c = 0; c < info->channels; c++)
                frame_buffer[i * info->channels + c] = channels_pcm[c][i];
        append_frames(pcm, frame_buffer.data(), frames, info->channels);
    }
    ov_clear(&vf);
    return true;
}

mpg123_ssize_t mpg123_source_read(void* src, void* out, size_t bytes) {
    return static_cast<mpg123_ssize_t>(source_read(static_cast<MemorySource*>(src), out, bytes));
}

off_t mpg123_source_seek(void* src, off_t offset, int whence) {
    return source_seek(static_cast<MemorySource*>(src), static_cast<long>(offset), whence);
}

bool decode_mp3(MemorySource* src, const char* name, AudioPcm* pcm, std::string* error) {
    static bool library_ready = false;
    if (!library_ready) {
        if (mpg123_init() != MPG123_OK) return fail(error, "Could not initialise the MP3 decoder");
        library_ready = true;
    }
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return fail(error, "Could not make an MP3 decoder for %s", name);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    if (mpg123_replace_reader_handle(mh, mpg123_source_read, mpg123_source_seek, nullptr) !=
            MPG123_OK ||
        mpg123_open_handle(mh, src) != MPG123_OK) {
        mpg123_delete(mh);
        return fail(error, "Music stream %s is neither Ogg Vorbis nor MP3", name);
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        size_t done = 0;
        err = mpg123_read(mh, buffer.data(), buffer.size(), &done);
        if (err == MPG123_NEW_FORMAT) {
            mpg123_getformat(mh, &rate, &channels, &encoding);
            if (!check_format(name, rate, channels, error)) {
                mpg123_delete(mh);
                return false;
            }
            if (encoding != MPG123_ENC_FLOAT_32) {
                mpg123_delete(mh);
                return fail(error, "Music stream %s: the MP3 decoder gives no float output", name);
            }
            if (pcm->frames == 0) reserve_frames(pcm, mpg123_length(mh));
        }
        if (done > 0) {
            long frames = static_cast<long>(done / (sizeof(float) * channels));
            append_frames(pcm, reinterpret_cast<const float*>(buffer.data()), frames, channels);
        }
        if (err == MPG123_DONE) break;
        if (err != MPG123_OK && err != MPG123_NEW_FORMAT) {
            mpg123_delete(mh);
            return fail(error, "Music stream %s: MP3 data is corrupt", name);
        }
    }
    mpg123_delete(mh);
    if (pcm->frames == 0) return fail(error, "Music stream %s is neither Ogg Vorbis nor MP3", name);
    return true;
}

}  // namespace

bool audio_decode_checked(const void* file, int size, const char* name, AudioPcm* pcm, std::string* error) {
    pcm->samples.clear();
    pcm->frames = 0;
    pcm->on_demand.reset();
    if (file == nullptr || size <= 0) return fail(error, "Music stream %s is empty", name);
    MemorySource src = {static_cast<const unsigned char*>(file), static_cast<size_t>(size), 0};
    if (size >= 4 && memcmp(file, "OggS", 4) == 0) return decode_vorbis(&src, name, pcm, error, true);
    return decode_mp3(&src, name, pcm, error);
}

bool audio_open_checked(const void* file, int size, const char* name, AudioPcm* pcm, std::string* error) {
    if (file == nullptr || size < 4 || memcmp(file, "OggS", 4) != 0)
        return audio_decode_checked(file, size, name, pcm, error);
    pcm->samples.clear();
    pcm->frames = 0;
    pcm->on_demand.reset();
    MemorySource src = {static_cast<const unsigned char*>(file), static_cast<size_t>(size), 0};
    if (!decode_vorbis(&src, name, pcm, error, false)) return false;
    pcm->on_demand = audio_pcm_decoder(file, size, pcm->frames);
    if (!pcm->on_demand) return fail(error, "Music stream %s is not a valid Ogg Vorbis file", name);
    return true;
}

void audio_decode(const void* file, int size, const char* name, AudioPcm* pcm) {
    FATAL_IF_NULL(file);
    std::string error;
    if (!audio_decode_checked(file, size, name, pcm, &error)) FATAL("%s", error.c_str());
}
