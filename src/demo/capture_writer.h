// Where the frames of a capture go: an ffmpeg process that encodes them with
// the sound, or a numbered PNG sequence with a WAV file beside it.
//
// Frames are handed over in the layout the window is read back in (BGRA,
// bottom row first, no padding): the renderer reads straight into one of a
// few writer-owned buffers and goes on drawing the next frame while a
// writing thread hands the last one to ffmpeg (which flips the rows and
// converts the colours on its own core) or encodes it as PNG. The renderer
// waits only when every buffer is still queued, i.e. when the encoder is the
// slower side.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Bytes per pixel of a handed-over frame (B, G, R, A).
enum { CAPTURE_PIXEL_BYTES = 4 };

// Created by capture_writer_open, ended by capture_writer_close (or left to
// the process's exit on a fatal error). Any write failure is fatal, reported
// on the renderer's thread at its next hand-over or at close.
struct CaptureWriter {
    bool use_ffmpeg = false;
    bool lossless = false;   // set before opening: H.264 without loss (exact comparisons)
    bool discard = false;    // set before opening: frames are taken and dropped (cost probes)
    std::string file;        // the requested output
    // With ffmpeg, the file being written: a temporary name beside `file`,
    // renamed to `file` when whole at close and removed at a fatal exit, so
    // `file` never names a half-written or broken video.
    std::string part;
    std::string stem;        // `file` without its extension: PNGs are STEM_NNNNNN.png, sound STEM.wav
    int width = 0;           // frame size in pixels
    int height = 0;
    int frames_written = 0;  // frames handed over so far
    int ffmpeg_pid = -1;     // with ffmpeg: its process and the pipe of raw frames
    int ffmpeg_fd = -1;

    // Time the renderer spent waiting for a free buffer (the encoder's side
    // being slower), and the writing thread's busy time, in seconds.
    double handover_wait_seconds = 0.0;
    double writing_seconds = 0.0;

    // Hand-over between the renderer and the writing thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> free_buffers;
    std::deque<std::unique_ptr<std::vector<unsigned char>>> queued;
    std::unique_ptr<std::vector<unsigned char>> filling;  // the buffer the renderer holds
    bool closing = false;
    std::string failure;  // set by the writing thread; "" while all is well
    std::thread thread;

    CaptureWriter() = default;
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;
    ~CaptureWriter();
};

// Opens a writer of width x height frames at `fps` with `audio` (interleaved
// stereo floats at AUDIO_RATE, starting with the first frame): starts ffmpeg
// (H.264 + AAC into `file`), or writes STEM.wav for the PNG sequence. Empty
// `audio` makes a file or sequence without sound.
void capture_writer_open(CaptureWriter* writer, const std::string& file, bool use_ffmpeg, int fps,
                         int width, int height, const std::vector<float>& audio);

// The buffer the next frame is read into: width * height * CAPTURE_PIXEL_BYTES
// bytes, BGRA, bottom row first. Waits while every buffer is queued.
unsigned char* capture_writer_frame(CaptureWriter* writer);
// Queues the frame read into the buffer of capture_writer_frame.
void capture_writer_submit(CaptureWriter* writer);
// Writes every queued frame, waits for ffmpeg to finish the file and renames
// it into place.
void capture_writer_close(CaptureWriter* writer);

// Writes `audio` (interleaved stereo floats at AUDIO_RATE) as a WAV file of
// 32-bit float samples: the very samples a capture hands its encoder.
// Written under a temporary name beside `path` and renamed when whole.
// Fatal when the file cannot be written.
void capture_write_float_wav(const std::string& path, const std::vector<float>& audio);

// Whether `name` is an executable file in one of PATH's folders.
bool program_in_path(const char* name);
