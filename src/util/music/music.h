// The music: the system's single source of time.
//
// Reads the music description (an XML file naming the stream and the MIDI
// file, with modulator associations as its children), opens the stream,
// starts it, and turns the stream's playback position into seconds and beats
// at the MIDI file's tempo.
//
// Ownership: the Demo creates one Music while loading; it lives until the
// process ends. The Music owns its MidiData and its AudioStream.
#pragma once

#include <string>
#include <vector>

#include "platform/audio_stream.h"
#include "util/music/midi.h"

// When the stream is decoded: before the constructor returns, or on a
// thread of its own while the caller goes on (the first use of the sound,
// or wait_decoded, waits for it).
enum MusicDecoding { MUSIC_DECODE_NOW, MUSIC_DECODE_IN_BACKGROUND };

struct Music {
    // Loads "data/common/music/das-zentrolu.xml".
    Music();
    // The same, decoding the stream as `how` says.
    explicit Music(MusicDecoding how);
    // Loads `path`: a ".xml" description, or a bare ".mp3" / ".ogg" stream
    // (the last four characters, any case, decide).
    explicit Music(const char* path);
    // A clock at the tempo of `midi` (taken over) with no stream: for tools
    // and harnesses that read modulator associations without any sound.
    explicit Music(MidiData* midi);
    // The demo's Music lives until the process ends; tools and tests free
    // theirs, with the MIDI data and the stream.
    ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    void load_description(const char* path);
    // Waits until the stream is decoded; a stream that does not decode is a
    // fatal error here (with MUSIC_DECODE_NOW it was at once).
    void wait_decoded();
    // Reads the description again without its stream: a new MIDI file
    // (tempo, notes, controllers) and the modulator associations replace the
    // current ones when all of it reads well, and the clock follows the new
    // tempo; the stream plays on untouched (a changed stream name is not
    // followed). A failure changes nothing and returns false with the
    // reason, naming the file, in `what`. Needs a description loaded before.
    bool reload_timing(std::string* what);
    void open_stream(const char* path);
    void load_midi(const char* path);

    void set_volume(float volume);  // 0..1
    // Clears looping, starts the stream and requires it to be playing.
    void play();
    bool is_playing();
    double seconds();
    // seconds / 60 * bpm + beat_offset, in double precision.
    double beats();
    // Fills `count` floats (interleaved left, right) with the sound at the
    // current position.
    void get_sample_data(float* buffer, int count);

    // The virtual clock for offline capture and tests: the position is what
    // the caller sets, nothing is heard. The device is still opened when the
    // stream is (headless runs use SDL's dummy audio driver).
    void use_virtual_clock();
    void set_virtual_seconds(double seconds);
    // Moves the stream to `seconds` of music: before play where it starts,
    // while playing or paused at once (see audio_stream_seek).
    void seek(double seconds);
    // Pauses or resumes the sound; while paused the clock stands still.
    void set_paused(bool paused);
    bool paused() const;

    // Holds the clock that the pictures read (seconds, beats and the sample
    // data) at `seconds` without touching the stream, until release_hold:
    // how scenes are given a frame at another time during a run.
    void hold(double seconds);
    void release_hold();
    // A real-time frame's time: from show_frame until end_frame, seconds,
    // beats and the sample data are those of `seconds` (the time the frame
    // will be on screen), so that the whole frame shows that one moment.
    // A hold during the frame still takes precedence.
    void show_frame(double seconds);
    void end_frame();

    // The clock's conversions at this tempo (both directions exact inverses).
    double beats_at(double seconds) const;
    double seconds_at_beat(double beat) const;

    // Added to the stream's position for everything the pictures read
    // (seconds and beats), to make up for sound output latency.
    double picture_offset_seconds = 0.0;

    bool holding = false;        // see hold
    double held_seconds = 0.0;
    bool in_frame = false;       // see show_frame
    double frame_seconds = 0.0;

    MidiData* midi = nullptr;      // null until load_midi has run
    // The description's path and the files its timing was read from (the
    // description, the MIDI file, the controller templates): what
    // reload_timing reads again. Empty for a bare stream.
    std::string description_path;
    std::vector<std::string> timing_files;
    MusicDecoding decoding = MUSIC_DECODE_NOW;
    float bpm = 999.0f;            // until a MIDI file supplies its tempo
    float beat_offset = 0.0f;
    AudioStream* stream = nullptr;  // the one stream; null until open_stream

private:
    // A ".xml" description, or a bare ".mp3" / ".ogg" stream.
    void load(const char* path);
};
