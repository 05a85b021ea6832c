// Audio stream: the music's sound output and the playback clock.
//
// A stream is made from a whole compressed file in memory (Ogg Vorbis or
// MP3), checked at creation by decoding it completely (or on a thread of its
// own, see audio_stream_create_decoding) to 32-bit float stereo PCM at 44100
// Hz; an MP3 file's sound is kept so, an Ogg Vorbis file's is decoded again
// as it is played and read, from the file (see AudioPcm). One
// stream at a time plays through SDL's audio callback; its position is what
// is being heard: the frames handed to the device minus what the device
// still holds (SDL's buffer, and a sound server's queue when the server
// reports it, see audio_latency.h), interpolated between callbacks with the
// tick clock.
//
// A stream can instead run on a virtual clock that the caller advances (offline
// capture, tests): the position is set explicitly and nothing reaches the
// device.
//
// Threads: every function here is called from the main thread; the SDL audio
// thread only runs the callback, which takes the fields marked "device" under
// SDL's audio lock; a decoding thread only fills `pcm` before any function
// here reads it; reads of the sound (audio_pcm_read) may come from both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

enum {
    AUDIO_RATE = 44100,               // frames per second of every stream
    AUDIO_CHANNELS = 2,               // stereo, interleaved left, right
    AUDIO_INTERFACE_VERSION = 0x0204  // upper 16 bits of audio_get_version
};

// Decodes an Ogg Vorbis file's frames as they are asked for (audio_pcm.cpp).
struct PcmDecoder;

// Decoded sound: interleaved float stereo frames in -1..1 at AUDIO_RATE,
// either all of it in `samples`, or (`on_demand` set) decoded a block at a
// time from the compressed file when read: a piece of music of two minutes
// is 46 MB as floats and 2 MB as the file.
struct AudioPcm {
    std::vector<float> samples;  // 2 * frames floats; empty when on_demand
    int64_t frames = 0;
    std::shared_ptr<PcmDecoder> on_demand;
};

// Copies frames [first, first + count) into `out` (2 * count floats);
// frames outside the sound are silence. Safe to call from the audio
// callback and the main thread at once.
void audio_pcm_read(const AudioPcm& pcm, int64_t first, int64_t count, float* out);
// The memory the sound takes: its samples, or the file and the decoded
// blocks kept.
size_t audio_pcm_bytes(const AudioPcm& pcm);
// The decoder of an Ogg Vorbis file of `frames` frames, which it copies;
// null if libvorbisfile cannot open it.
std::shared_ptr<PcmDecoder> audio_pcm_decoder(const void* file, int size, int64_t frames);

// Decodes a whole Ogg Vorbis or MP3 file held in memory. `name` is only used
// in messages. A file that is neither, a broken file, or one whose sample rate
// is not 44100 Hz or that has more than two channels is a fatal error; mono is
// copied to both sides.
void audio_decode(const void* file, int size, const char* name, AudioPcm* pcm);
// The same without ending the process: false with the message in `error`.
bool audio_decode_checked(const void* file, int size, const char* name, AudioPcm* pcm, std::string* error);
// The sound of a stream: an Ogg Vorbis file is checked by decoding it once
// (the same failures as audio_decode_checked) and then decoded on demand;
// any other file is decoded whole.
bool audio_open_checked(const void* file, int size, const char* name, AudioPcm* pcm, std::string* error);

// Ownership: made by audio_stream_create, freed by audio_stream_destroy (the
// demo's one stream lives until the process ends). The compressed file may be
// freed once the stream exists: the stream plays from its own decoded copy.
struct AudioStream {
    // Read it only after audio_stream_wait_decoded (every function below
    // waits by itself).
    AudioPcm pcm;
    float volume = 1.0f;   // device: gain applied on output, 0..1
    bool loop = false;     // device: wrap to the start at the end
    bool started = false;  // play was called
    // device: frames handed to the device since play, silence past the end
    // included, and the tick time (seconds) of the callback that handed them.
    int64_t frames_handed = 0;
    double callback_seconds = 0.0;
    // The position counts from `start_frame` (set by a seek; 0 for a play
    // from the beginning) with the frames handed since `base_handed`
    // (frames_handed at that seek). Between seeks it never goes lower than
    // `last_position_frames` (relative to `start_frame`).
    double last_position_frames = 0.0;
    int64_t start_frame = 0;   // device: first frame of the sound after the last seek
    int64_t base_handed = 0;   // device
    bool paused = false;       // device: silence handed and not counted
    double paused_frames = 0.0;  // the frozen position while paused
    bool virtual_clock = false;
    double virtual_seconds = 0.0;  // the position on the virtual clock
    // A stream made by audio_stream_create_decoding: the thread decoding into
    // `pcm` (null once joined), its copy of the file and its failure.
    std::thread* decoder = nullptr;
    std::vector<unsigned char> compressed;
    std::string name;
    std::string decode_error;
};

// Version of this layer; the upper 16 bits are AUDIO_INTERFACE_VERSION.
uint32_t audio_get_version();

// Opens the default output device at `frequency` Hz, stereo, paused. False
// when no device can be opened. Calling it again after success is harmless.
bool audio_init(int frequency);

// Frames of the device's buffer, which is also one callback period; 0 before
// audio_init.
int audio_device_buffer_frames();

AudioStream* audio_stream_create(const void* file, int size, const char* name);
// The same, but the decoding runs on a thread of its own (the file is copied
// first) while the caller goes on: the decoding of a whole piece of music
// takes a good part of a second, which the program's start-up can spend on
// other work. The first function below that the stream is given waits for
// it; a file that does not decode is the same fatal error then, on the
// calling thread.
AudioStream* audio_stream_create_decoding(const void* file, int size, const char* name);
// Waits for the decoding of a stream from audio_stream_create_decoding to end
// (at once for any other stream); a file that did not decode is fatal here.
void audio_stream_wait_decoded(AudioStream* stream);
void audio_stream_destroy(AudioStream* stream);

void audio_stream_set_volume(AudioStream* stream, float volume);
void audio_stream_set_loop(AudioStream* stream, bool loop);

// Starts the stream from its current position: on the device (replacing any
// other stream there), or on the virtual clock. False when no device is open
// for a device stream.
bool audio_stream_play(AudioStream* stream);

// True from play until the end has been heard (a looping stream plays on).
bool audio_stream_is_playing(AudioStream* stream);

// Position in seconds of what is being heard; monotonic while playing.
double audio_stream_seconds(AudioStream* stream);

// Copies `count` floats (count / 2 stereo frames, interleaved left, right) of
// the decoded sound starting at the current position; zeros past the end.
void audio_stream_get_data(AudioStream* stream, float* buffer, int count);
// The same from `seconds` of the stream instead of the current position.
void audio_stream_get_data_at(AudioStream* stream, double seconds, float* buffer, int count);

// Frames handed to the device so far (for checks of the clock).
int64_t audio_stream_frames_handed(AudioStream* stream);

// Switches the stream to the virtual clock; it leaves the device at once.
void audio_stream_use_virtual_clock(AudioStream* stream);

// Moves a device stream to `seconds` from its beginning (clamped to the
// stream; a fractional frame rounds up, so the position is never before the
// target). Before play: where play starts. While playing: the device goes on
// from there with its next buffer and the position is the target at once,
// then monotonic again. While paused: the frozen position becomes exactly the
// target and play resumes from there.
void audio_stream_seek(AudioStream* stream, double seconds);

// Pauses (silence, the position frozen where it was heard) or resumes (the
// sound goes on from the frozen position) a device stream. Pausing a paused
// stream or resuming a playing one does nothing.
void audio_stream_set_paused(AudioStream* stream, bool paused);
void audio_stream_set_virtual_seconds(AudioStream* stream, double seconds);
