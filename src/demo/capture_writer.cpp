// The capture's writer: the ffmpeg process or the PNG + WAV sequence, fed by
// a writing thread from a few frame buffers.
#include "demo/capture_writer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "platform/temp_files.h"
#include "util/texture/png_writer.h"
#include "util/util/fatal.h"

extern char** environ;

namespace {

// Frames in flight: one being read back, one queued, one being written.
const int CAPTURE_BUFFERS = 3;

// A file name handed to another program as an argument must not be read as
// one of its options.
std::string as_path_argument(const std::string& path) {
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

std::string without_extension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

void put_u32(FILE* fp, uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    fwrite(b, 1, 4, fp);
}

void put_u16(FILE* fp, uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    fwrite(b, 1, 2, fp);
}

// A stereo WAV file at AUDIO_RATE opened for writing, its header written
// for `frames` frames of `format` (1 PCM, 3 IEEE float) and `bits` per sample.
FILE* open_wav(const std::string& path, uint16_t format, uint16_t bits, int64_t frames) {
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp) FATAL("Failed to write %s", path.c_str());
    const uint32_t frame_bytes = AUDIO_CHANNELS * bits / 8;
    const uint32_t data_bytes = static_cast<uint32_t>(frames * frame_bytes);
    fwrite("RIFF", 1, 4, fp);
    put_u32(fp, 36 + data_bytes);
    fwrite("WAVEfmt ", 1, 8, fp);
    put_u32(fp, 16);
    put_u16(fp, format);
    put_u16(fp, AUDIO_CHANNELS);
    put_u32(fp, AUDIO_RATE);
    put_u32(fp, AUDIO_RATE * frame_bytes);
    put_u16(fp, static_cast<uint16_t>(frame_bytes));
    put_u16(fp, bits);
    fwrite("data", 1, 4, fp);
    put_u32(fp, data_bytes);
    return fp;
}

// 16-bit PCM stereo WAV of `frames` frames of interleaved floats.
void write_wav(const std::string& path, const float* samples, int64_t frames) {
    FILE* fp = open_wav(path, 1, 16, frames);
    for (int64_t i = 0; i < frames * AUDIO_CHANNELS; ++i) {
        float s = std::max(-1.0f, std::min(1.0f, samples[i]));
        put_u16(fp, static_cast<uint16_t>(static_cast<int16_t>(lrintf(s * 32767.0f))));
    }
    if (fclose(fp) != 0) FATAL("Failed to write %s", path.c_str());
}

// The same with the samples as 32-bit floats, unchanged. The file is
// little-endian, as is this machine's float layout.
void write_float_wav(const std::string& path, const float* samples, int64_t frames) {
    FILE* fp = open_wav(path, 3, 32, frames);
    const size_t count = static_cast<size_t>(frames) * AUDIO_CHANNELS;
    const bool written = fwrite(samples, sizeof(float), count, fp) == count;
    if (fclose(fp) != 0 || !written) FATAL("Failed to write %s", path.c_str());
}

// Starts ffmpeg reading raw frames from a pipe and the sound, if any, from
// `audio_path` (raw float stereo), encoding H.264 and AAC into the writer's
// file. ffmpeg flips the rows (bottom row first as read back) and converts
// BGRA to YUV itself, on its own threads.
void start_ffmpeg(CaptureWriter* w, int fps, const std::string& audio_path) {
    int fds[2];
    if (pipe(fds) != 0) FATAL("Failed to create a pipe for ffmpeg");
    char size[32], rate[16];
    snprintf(size, sizeof(size), "%dx%d", w->width, w->height);
    snprintf(rate, sizeof(rate), "%d", fps);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "bgra", "-s", size,
                                     "-r", rate, "-i", "pipe:0"};
    if (!audio_path.empty()) {
        args.insert(args.end(), {"-f", "f32le", "-ar", "44100", "-ac", "2", "-i", as_path_argument(audio_path)});
    }
    args.insert(args.end(), {"-vf", "vflip", "-c:v", "libx264", "-preset", "ultrafast"});
    if (w->lossless) args.insert(args.end(), {"-qp", "0"});
    else args.insert(args.end(), {"-crf", "20"});
    args.insert(args.end(), {"-pix_fmt", "yuv420p"});
    if (!audio_path.empty()) {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k",
                                 // An interrupted capture ends with its last frame.
                                 "-shortest"});
    }
    args.push_back(as_path_argument(w->part));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        FATAL("Failed to start ffmpeg: %s", strerror(rc));
    }
    w->ffmpeg_pid = pid;
    w->ffmpeg_fd = fds[1];
}

bool write_all(int fd, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// One frame as PNG: the rows turned top first and BGRA turned RGB.
bool write_png_frame(const CaptureWriter& w, int number, const std::vector<unsigned char>& bgra,
                     std::vector<unsigned char>* rgb) {
    const size_t width = static_cast<size_t>(w.width);
    rgb->resize(width * w.height * 3);
    for (int y = 0; y < w.height; ++y) {
        const unsigned char* src = bgra.data() + width * CAPTURE_PIXEL_BYTES * (w.height - 1 - y);
        unsigned char* dst = rgb->data() + width * 3 * y;
        for (size_t x = 0; x < width; ++x, src += CAPTURE_PIXEL_BYTES, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    char name[32];
    snprintf(name, sizeof(name), "_%06d.png", number);
    return png_write_file((w.stem + name).c_str(), w.width, w.height, 3, rgb->data());
}

// A temporary file beside `path` for an output written whole and then renamed.
std::string part_beside(const std::string& path) {
    std::string part;
    if (!platform_temp_file_beside(path, &part)) {
        FATAL("Failed to create a file beside %s: %s", path.c_str(), strerror(errno));
    }
    return part;
}

void rename_into_place(const std::string& part, const std::string& path) {
    if (rename(part.c_str(), path.c_str()) != 0) {
        FATAL("Failed to rename %s to %s: %s", part.c_str(), path.c_str(), strerror(errno));
    }
    platform_temp_file_forget(part);
}

// The writing thread: takes queued frames in order until the writer closes.
void writing_thread(CaptureWriter* w) {
    std::vector<unsigned char> rgb;  // PNG frames' conversion space
    int number = 0;
    for (;;) {
        std::unique_ptr<std::vector<unsigned char>> frame;
        {
            std::unique_lock<std::mutex> lock(w->mutex);
            w->changed.wait(lock, [w] { return !w->queued.empty() || w->closing; });
            if (w->queued.empty()) return;  // closing, and everything written
            frame = std::move(w->queued.front());
            w->queued.pop_front();
        }
        const double started = platform_ticks_seconds();
        std::string failure;
        if (w->discard) {
            // Dropped: a cost probe wants only the frame's drawing time.
        } else if (w->use_ffmpeg) {
            if (!write_all(w->ffmpeg_fd, frame->data(), frame->size())) {
                failure = "Writing to ffmpeg failed for " + w->file;
            }
        } else if (!write_png_frame(*w, number, *frame, &rgb)) {
            char name[32];
            snprintf(name, sizeof(name), "_%06d.png", number);
            failure = "Failed to write " + w->stem + name;
        }
        ++number;
        std::lock_guard<std::mutex> lock(w->mutex);
        w->writing_seconds += platform_ticks_seconds() - started;
        w->free_buffers.push_back(std::move(frame));
        if (!failure.empty() && w->failure.empty()) w->failure = failure;
        w->changed.notify_all();
    }
}

// Ends the process with the writing thread's failure, if it had one.
void check_failure(CaptureWriter* w) {
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(w->mutex);
        failure = w->failure;
    }
    if (!failure.empty()) FATAL("%s", failure.c_str());
}

}  // namespace

void capture_write_float_wav(const std::string& path, const std::vector<float>& audio) {
    const std::string part = part_beside(path);
    write_float_wav(part, audio.data(), static_cast<int64_t>(audio.size() / AUDIO_CHANNELS));
    rename_into_place(part, path);
}

bool program_in_path(const char* name) {
    const char* path = getenv("PATH");
    if (!path) return false;
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

CaptureWriter::~CaptureWriter() {
    // A writer left open (a test's early return) still ends its thread and
    // its ffmpeg; the normal path is capture_writer_close.
    if (thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
            changed.notify_all();
        }
        thread.join();
    }
    if (ffmpeg_fd >= 0) close(ffmpeg_fd);
    if (ffmpeg_pid > 0) waitpid(ffmpeg_pid, nullptr, 0);
}

void capture_writer_open(CaptureWriter* w, const std::string& file, bool use_ffmpeg, int fps,
                         int width, int height, const std::vector<float>& audio) {
    FATAL_ASSERT(!w->thread.joinable());
    w->use_ffmpeg = use_ffmpeg;
    w->file = file;
    w->stem = without_extension(file);
    w->width = width;
    w->height = height;
    w->frames_written = 0;
    w->handover_wait_seconds = w->writing_seconds = 0.0;
    w->closing = false;
    w->failure.clear();
    w->queued.clear();
    w->filling.reset();
    w->free_buffers.clear();
    const size_t frame_bytes = static_cast<size_t>(width) * height * CAPTURE_PIXEL_BYTES;
    for (int i = 0; i < CAPTURE_BUFFERS; ++i) {
        w->free_buffers.emplace_back(new std::vector<unsigned char>(frame_bytes));
    }
    if (w->discard) {
        w->use_ffmpeg = false;
    } else if (!use_ffmpeg) {
        if (!audio.empty()) {
            write_wav(w->stem + ".wav", audio.data(), static_cast<int64_t>(audio.size() / AUDIO_CHANNELS));
        }
    } else {
        std::string audio_path;
        if (!audio.empty()) {
            FILE* audio_file = platform_temp_file_open(&audio_path);
            if (!audio_file) FATAL("Failed to create a temporary file for the capture's sound");
            if (fwrite(audio.data(), sizeof(float), audio.size(), audio_file) != audio.size() ||
                fclose(audio_file) != 0) {
                FATAL("Failed to write the capture's sound to %s", audio_path.c_str());
            }
        }
        signal(SIGPIPE, SIG_IGN);  // a failing ffmpeg shows as a write error
        w->part = part_beside(file);
        start_ffmpeg(w, fps, audio_path);
    }
    w->thread = std::thread(writing_thread, w);
}

unsigned char* capture_writer_frame(CaptureWriter* w) {
    FATAL_ASSERT(!w->filling);
    const double started = platform_ticks_seconds();
    {
        std::unique_lock<std::mutex> lock(w->mutex);
        w->changed.wait(lock, [w] { return !w->free_buffers.empty() || !w->failure.empty(); });
        if (w->failure.empty()) {
            w->filling = std::move(w->free_buffers.back());
            w->free_buffers.pop_back();
        }
    }
    check_failure(w);
    w->handover_wait_seconds += platform_ticks_seconds() - started;
    return w->filling->data();
}

void capture_writer_submit(CaptureWriter* w) {
    FATAL_ASSERT(w->filling);
    std::lock_guard<std::mutex> lock(w->mutex);
    w->queued.push_back(std::move(w->filling));
    ++w->frames_written;
    w->changed.notify_all();
}

void capture_writer_close(CaptureWriter* w) {
    if (w->thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->closing = true;
            w->changed.notify_all();
        }
        w->thread.join();
    }
    check_failure(w);
    if (!w->use_ffmpeg) return;
    const int closed = close(w->ffmpeg_fd);
    w->ffmpeg_fd = -1;
    if (closed != 0) FATAL("Writing to ffmpeg failed for %s", w->file.c_str());
    int status = 0;
    waitpid(w->ffmpeg_pid, &status, 0);
    w->ffmpeg_pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        FATAL("ffmpeg failed to write %s", w->file.c_str());
    }
    rename_into_place(w->part, w->file);
}
