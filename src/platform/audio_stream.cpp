// Audio stream playback through SDL 1.2's audio callback, and the playback
// clock derived from the callback's progress.
#include "platform/audio_stream.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio_latency.h"
#include "platform/clock.h"
#include "util/util/fatal.h"

namespace {

// 2.4 of the interface, revision 1 of this implementation.
const uint32_t AUDIO_VERSION = (AUDIO_INTERFACE_VERSION << 16) | 0x0001;
const int DEVICE_BUFFER_FRAMES = 1024;  // about 23 ms at 44100 Hz

const int CALLBACK_HISTORY = 128;  // about 3 s of callbacks
const int DELAY_ESTIMATES = 7;     // reports whose median is the device's delay

// One callback: the frames handed to the device in all (silence included)
// and the tick time when it handed them.
struct CallbackMark {
    int64_t total_frames = 0;
    double seconds = -1.0;
};

// The device: opened once, lives until the process ends.
struct AudioDevice {
    bool open = false;
    int buffer_frames = 0;             // SDL's buffer, one callback period
    AudioStream* current = nullptr;    // the stream the callback plays; under the audio lock
    // Under the audio lock: every callback, whether a stream plays or not.
    int64_t total_frames = 0;
    CallbackMark history[CALLBACK_HISTORY];
    int history_next = 0;
    // Main thread: the device's delay, in frames from the moment a callback
    // hands its buffer to the moment that buffer's first frame is heard. SDL's
    // buffer unless the sound server reports more (see device_delay_frames).
    double delay_estimates[DELAY_ESTIMATES] = {};
    int delay_count = 0;               // estimates gathered, at most DELAY_ESTIMATES used
    double last_report_seconds = -1.0; // at_seconds of the last report used
    // Frames of a callback's buffer that are still in SDL, not yet with the
    // sound server, when the server answers (see audio_init).
    double write_wait_frames = 0.0;
};

AudioDevice audio_device;

int16_t to_int16(float v) {
    v *= 32767.0f;
    if (v > 32767.0f) v = 32767.0f;
    if (v < -32768.0f) v = -32768.0f;
    return static_cast<int16_t>(lrintf(v));
}

// Frames read from the sound at a time.
const int SPAN_FRAMES = 1024;

// Where in the sound frame `position` of the stream's playing lies (a
// looping stream wraps), and how many of the `wanted` frames from there to
// read at once: at most SPAN_FRAMES, and not across the loop's end.
int64_t stream_span(const AudioStream& s, int64_t position, int wanted, int* count) {
    const int64_t total = s.pcm.frames;
    int64_t at = position;
    int64_t n = std::min(wanted, SPAN_FRAMES);
    if (s.loop && total > 0) {
        at %= total;
        n = std::min(n, total - at);
    }
    *count = static_cast<int>(n);
    return at;
}

// Runs on SDL's audio thread with the audio lock held. Past the end of a
// stream that does not loop it hands silence but keeps counting frames, so
// that the position reaches the end once the last sound has been heard.
void audio_callback(void*, Uint8* out, int len) {
    int16_t* samples = reinterpret_cast<int16_t*>(out);
    int frames = len / (2 * static_cast<int>(sizeof(int16_t)));
    double now = platform_ticks_seconds();
    audio_device.total_frames += frames;
    CallbackMark& mark = audio_device.history[audio_device.history_next];
    mark.total_frames = audio_device.total_frames;
    mark.seconds = now;
    audio_device.history_next = (audio_device.history_next + 1) % CALLBACK_HISTORY;
    AudioStream* s = audio_device.current;
    if (s == nullptr || s->paused) {
        memset(out, 0, static_cast<size_t>(len));
        return;
    }
    const int64_t from = s->start_frame + (s->frames_handed - s->base_handed);
    float span[2 * SPAN_FRAMES];
    for (int done = 0; done < frames;) {
        int n = 0;
        const int64_t at = stream_span(*s, from + done, frames - done, &n);
        audio_pcm_read(s->pcm, at, n, span);
        for (int i = 0; i < 2 * n; i++) samples[2 * done + i] = to_int16(span[i] * s->volume);
        done += n;
    }
    s->frames_handed += frames;
    s->callback_seconds = now;
}

// The device's delay in frames (see AudioDevice). A server report says how
// long what the server had been given by `at` takes until heard; measured
// from the last callback before `at`, plus what of that callback's buffer
// the server had not been given yet, that is the delay after a callback,
// which holds until the server's buffering changes. The median of the last
// few reports smooths the jitter of their round trips; without any, SDL's
// own buffer.
double device_delay_frames() {
    double now = platform_ticks_seconds();
    audio_latency_poll(now);
    double latency = 0.0, at = 0.0;
    if (audio_latency_latest(&latency, &at) && at != audio_device.last_report_seconds) {
        audio_device.last_report_seconds = at;
        CallbackMark before;
        SDL_LockAudio();
        for (const CallbackMark& m : audio_device.history)
            if (m.seconds >= 0.0 && m.seconds <= at && m.seconds > before.seconds) before = m;
        SDL_UnlockAudio();
        if (before.seconds >= 0.0) {
            double delay = (latency + (at - before.seconds)) * AUDIO_RATE + audio_device.write_wait_frames;
            audio_device.delay_estimates[audio_device.delay_count % DELAY_ESTIMATES] = delay;
            audio_device.delay_count++;
        }
    }
    double buffer = audio_device.buffer_frames;
    int n = std::min(audio_device.delay_count, static_cast<int>(DELAY_ESTIMATES));
    if (n == 0) return buffer;
    double sorted[DELAY_ESTIMATES];
    for (int i = 0; i < n; i++) {  // insertion sort of at most seven values
        int j = i;
        for (; j > 0 && sorted[j - 1] > audio_device.delay_estimates[i]; j--) sorted[j] = sorted[j - 1];
        sorted[j] = audio_device.delay_estimates[i];
    }
    return std::max(buffer, sorted[n / 2]);
}

// True once SDL's audio thread has given up (its driver lost the device or
// the sound server went away): nothing more is handed or heard.
bool device_lost() { return audio_device.open && SDL_GetAudioStatus() == SDL_AUDIO_STOPPED; }

// The heard position in frames since the last seek, not yet wrapped or
// limited to the length.
double device_position_frames(AudioStream* s) {
    SDL_LockAudio();
    int64_t handed = s->frames_handed - s->base_handed;
    double at = s->callback_seconds;
    SDL_UnlockAudio();
    double now = platform_ticks_seconds();
    double p;
    if (device_lost()) {
        // Nothing is heard any more: the clock plays on in real time from
        // the last callback (or seek), so that the run still reaches its end.
        double delay = device_delay_frames();
        p = std::max(static_cast<double>(handed) - delay, 0.0) + (now - at) * AUDIO_RATE;
    } else {
        if (handed == 0) return 0.0;
        // Just after a callback the device still holds its delay's worth of
        // frames ahead of what is heard (SDL's buffer, and the sound server's
        // when there is one); the sound then advances in real time until the
        // next callback, but never past what has been handed over.
        double latest = static_cast<double>(handed) - device_delay_frames();
        p = latest + (now - at) * AUDIO_RATE;
        p = std::min(p, static_cast<double>(handed));
    }
    p = std::max(p, 0.0);
    s->last_position_frames = std::max(s->last_position_frames, p);
    return s->last_position_frames;
}

double position_frames(AudioStream* s) {
    double total = static_cast<double>(s->pcm.frames);
    if (s->virtual_clock) return std::min(std::max(s->virtual_seconds, 0.0) * AUDIO_RATE, total);
    if (!s->started) return static_cast<double>(s->start_frame);
    if (s->paused) return s->paused_frames;
    double p = static_cast<double>(s->start_frame) + device_position_frames(s);
    if (s->loop && total > 0) return std::fmod(p, total);
    return std::min(p, total);
}

void detach(AudioStream* s) {
    if (!audio_device.open) return;
    SDL_LockAudio();
    if (audio_device.current == s) audio_device.current = nullptr;
    SDL_UnlockAudio();
}

}  // namespace

uint32_t audio_get_version() { return AUDIO_VERSION; }

bool audio_init(int frequency) {
    if (audio_device.open) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
    SDL_AudioSpec want;
    memset(&want, 0, sizeof(want));
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = DEVICE_BUFFER_FRAMES;
    want.callback = audio_callback;
    // No "obtained" spec: SDL converts to whatever the hardware takes, so
    // the callback always sees this format.
    if (SDL_OpenAudio(&want, nullptr) < 0) return false;
    audio_device.open = true;
    audio_device.buffer_frames = want.samples;
    // A sound server behind the driver is asked for its latency.
    char driver[32] = {};
    if (SDL_AudioDriverName(driver, sizeof(driver)) != nullptr) {
        audio_latency_start(driver);
        // SDL's alsa driver runs the callback first and then blocks in its
        // write until the device has room for the whole buffer: through
        // ALSA's pulse plugin the buffer reaches the server about one
        // period after the callback, a period that the server's report
        // cannot see. The pulse driver writes right after the callback and
        // waits before the next one instead.
        if (strcmp(driver, "alsa") == 0) audio_device.write_wait_frames = want.samples;
    }
    return true;
}

int audio_device_buffer_frames() { return audio_device.buffer_frames; }

AudioStream* audio_stream_create(const void* file, int size, const char* name) {
    FATAL_IF_NULL(file);
    AudioStream* s = new AudioStream;
    std::string error;
    if (!audio_open_checked(file, size, name, &s->pcm, &error)) FATAL("%s", error.c_str());
    return s;
}

AudioStream* audio_stream_create_decoding(const void* file, int size, const char* name) {
    FATAL_IF_NULL(file);
    AudioStream* s = new AudioStream;
    if (size > 0) {
        const unsigned char* bytes = static_cast<const unsigned char*>(file);
        s->compressed.assign(bytes, bytes + size);
    }
    s->name = name;
    s->decoder = new std::thread([s] {
        if (!audio_open_checked(s->compressed.data(), static_cast<int>(s->compressed.size()), s->name.c_str(),
                                &s->pcm, &s->decode_error) &&
            s->decode_error.empty()) {
            s->decode_error = "Music stream " + s->name + " does not decode";
        }
        // The decoded sound is all that is played from now on.
        std::vector<unsigned char>().swap(s->compressed);
    });
    return s;
}

void audio_stream_wait_decoded(AudioStream* stream) {
    if (stream == nullptr || stream->decoder == nullptr) return;
    stream->decoder->join();
    delete stream->decoder;
    stream->decoder = nullptr;
    if (!stream->decode_error.empty()) FATAL("%s", stream->decode_error.c_str());
}

void audio_stream_destroy(AudioStream* stream) {
    if (stream == nullptr) return;
    if (stream->decoder != nullptr) {
        stream->decoder->join();
        delete stream->decoder;
        stream->decoder = nullptr;
    }
    detach(stream);
    delete stream;
}

void audio_stream_set_volume(AudioStream* stream, float volume) {
    audio_stream_wait_decoded(stream);
    if (audio_device.open) SDL_LockAudio();
    stream->volume = volume;
    if (audio_device.open) SDL_UnlockAudio();
}

void audio_stream_set_loop(AudioStream* stream, bool loop) {
    audio_stream_wait_decoded(stream);
    if (audio_device.open) SDL_LockAudio();
    stream->loop = loop;
    if (audio_device.open) SDL_UnlockAudio();
}

bool audio_stream_play(AudioStream* stream) {
    audio_stream_wait_decoded(stream);
    if (stream->virtual_clock) {
        stream->started = true;
        return true;
    }
    if (!audio_device.open) return false;
    SDL_LockAudio();
    audio_device.current = stream;
    stream->started = true;
    SDL_UnlockAudio();
    SDL_PauseAudio(0);
    return true;
}

bool audio_stream_is_playing(AudioStream* stream) {
    audio_stream_wait_decoded(stream);
    if (!stream->started) return false;
    if (stream->loop && !stream->virtual_clock) return true;
    return position_frames(stream) < static_cast<double>(stream->pcm.frames);
}

double audio_stream_seconds(AudioStream* stream) {
    audio_stream_wait_decoded(stream);
    return position_frames(stream) / AUDIO_RATE;
}

void audio_stream_get_data(AudioStream* stream, float* buffer, int count) {
    audio_stream_wait_decoded(stream);
    audio_stream_get_data_at(stream, position_frames(stream) / AUDIO_RATE, buffer, count);
}

void audio_stream_get_data_at(AudioStream* stream, double seconds, float* buffer, int count) {
    audio_stream_wait_decoded(stream);
    const int64_t first = static_cast<int64_t>(std::max(seconds, 0.0) * AUDIO_RATE + 1e-6);
    // Whole frames, then the left half of one more for an odd count.
    const int frames = (count + 1) / 2;
    float span[2 * SPAN_FRAMES];
    for (int done = 0; done < frames;) {
        int n = 0;
        const int64_t at = stream_span(*stream, first + done, frames - done, &n);
        audio_pcm_read(stream->pcm, at, n, span);
        const int floats = std::min(2 * n, count - 2 * done);
        std::memcpy(buffer + 2 * done, span, static_cast<size_t>(floats) * sizeof(float));
        done += n;
    }
}

int64_t audio_stream_frames_handed(AudioStream* stream) {
    audio_stream_wait_decoded(stream);
    if (!audio_device.open) return 0;
    SDL_LockAudio();
    int64_t handed = stream->frames_handed;
    SDL_UnlockAudio();
    return handed;
}

void audio_stream_use_virtual_clock(AudioStream* stream) {
    audio_stream_wait_decoded(stream);
    detach(stream);
    stream->virtual_clock = true;
}

void audio_stream_seek(AudioStream* stream, double seconds) {
    audio_stream_wait_decoded(stream);
    double frame = std::ceil(std::max(seconds, 0.0) * AUDIO_RATE - 1e-6);
    int64_t target = std::min(static_cast<int64_t>(frame), stream->pcm.frames);
    if (!stream->started || stream->virtual_clock || !audio_device.open) {
        stream->start_frame = target;
        return;
    }
    // Counting starts afresh from the target: what the device still holds
    // of the old position is less than one buffer.
    SDL_LockAudio();
    stream->start_frame = target;
    stream->base_handed = stream->frames_handed;
    stream->callback_seconds = platform_ticks_seconds();
    stream->last_position_frames = 0.0;
    stream->paused_frames = static_cast<double>(target);
    SDL_UnlockAudio();
}

void audio_stream_set_paused(AudioStream* stream, bool paused) {
    audio_stream_wait_decoded(stream);
    if (stream->virtual_clock || !stream->started || paused == stream->paused) return;
    if (paused) {
        double at = position_frames(stream);
        if (audio_device.open) SDL_LockAudio();
        stream->paused_frames = at;
        stream->paused = true;
        if (audio_device.open) SDL_UnlockAudio();
        return;
    }
    // Resuming plays on from the frozen position: counting restarts there
    // while the callback still hands silence, then the sound goes on.
    audio_stream_seek(stream, stream->paused_frames / AUDIO_RATE);
    if (audio_device.open) SDL_LockAudio();
    stream->paused = false;
    stream->callback_seconds = platform_ticks_seconds();
    if (audio_device.open) SDL_UnlockAudio();
}

void audio_stream_set_virtual_seconds(AudioStream* stream, double seconds) {
    audio_stream_wait_decoded(stream);
    stream->virtual_seconds = seconds;
}
