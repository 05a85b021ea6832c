// Shots and capture on the music's virtual clock.
#include "demo/offline.h"

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/demo.h"
#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "platform/temp_files.h"
#include "util/music/music.h"
#include "util/texture/png_writer.h"
#include "util/util/fatal.h"

extern char** environ;

namespace {

// Renders the frame at `seconds` of music into the back buffer.
void draw_at(Demo* demo, double seconds) {
    demo->prime_first_frames(static_cast<float>(demo->music->beats_at(seconds)));
    demo->music->set_virtual_seconds(seconds);
    demo->draw_frame();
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

// 16-bit PCM stereo WAV of `frames` frames of interleaved floats.
void write_wav(const std::string& path, const float* samples, int64_t frames) {
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp) FATAL("Failed to write %s", path.c_str());
    const uint32_t data_bytes = static_cast<uint32_t>(frames * AUDIO_CHANNELS * 2);
    fwrite("RIFF", 1, 4, fp);
    put_u32(fp, 36 + data_bytes);
    fwrite("WAVEfmt ", 1, 8, fp);
    put_u32(fp, 16);
    put_u16(fp, 1);  // PCM
    put_u16(fp, AUDIO_CHANNELS);
    put_u32(fp, AUDIO_RATE);
    put_u32(fp, AUDIO_RATE * AUDIO_CHANNELS * 2);
    put_u16(fp, AUDIO_CHANNELS * 2);
    put_u16(fp, 16);
    fwrite("data", 1, 4, fp);
    put_u32(fp, data_bytes);
    for (int64_t i = 0; i < frames * AUDIO_CHANNELS; ++i) {
        float s = std::max(-1.0f, std::min(1.0f, samples[i]));
        put_u16(fp, static_cast<uint16_t>(static_cast<int16_t>(lrintf(s * 32767.0f))));
    }
    if (fclose(fp) != 0) FATAL("Failed to write %s", path.c_str());
}

// The decoded music from frame `first` for `count` frames, silence past the end.
std::vector<float> music_span(const Music& music, int64_t first, int64_t count) {
    std::vector<float> out(static_cast<size_t>(count * AUDIO_CHANNELS), 0.0f);
    const AudioPcm& pcm = music.stream->pcm;
    for (int64_t i = 0; i < count; ++i) {
        int64_t f = first + i;
        if (f < 0 || f >= pcm.frames) continue;
        out[i * 2] = pcm.samples[f * 2];
        out[i * 2 + 1] = pcm.samples[f * 2 + 1];
    }
    return out;
}

// The progress line: rewritten in place on a terminal; into a log or a pipe
// one line per 5 % of the frames (and the last), so it stays readable.
void print_progress(int done, int total, float beat, double started, bool last) {
    const bool in_place = isatty(fileno(stderr)) != 0;
    const int step = std::max(1, total / 20);
    if (!in_place && !last && done % step != 0) return;
    double elapsed = platform_ticks_seconds() - started;
    double fps = elapsed > 0 ? done / elapsed : 0.0;
    int left = fps > 0 ? static_cast<int>((total - done) / fps + 0.5) : 0;
    fprintf(stderr, "%sframe %d/%d  beat %7.2f  %5.1f fps  %d:%02d left %s", in_place ? "\r" : "",
            done, total, beat, fps, left / 60, left % 60, in_place && !last ? "" : "\n");
    fflush(stderr);
}

// Starts ffmpeg reading raw frames from a pipe and the sound from
// `audio_path` (raw float stereo), encoding H.264 and AAC into the writer's
// file.
void start_ffmpeg(CaptureWriter* w, int fps, const std::string& audio_path) {
    int fds[2];
    if (pipe(fds) != 0) FATAL("Failed to create a pipe for ffmpeg");
    char size[32], rate[16];
    snprintf(size, sizeof(size), "%dx%d", w->width, w->height);
    snprintf(rate, sizeof(rate), "%d", fps);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                                     "-r", rate, "-i", "pipe:0",
                                     "-f", "f32le", "-ar", "44100", "-ac", "2",
                                     "-i", as_path_argument(audio_path),
                                     "-c:v", "libx264", "-preset", "ultrafast", "-crf", "20",
                                     "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k",
                                     // An interrupted capture ends with its last frame.
                                     "-shortest",
                                     as_path_argument(w->file)};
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
    if (rc != 0) FATAL("Failed to start ffmpeg: %s", strerror(rc));
    w->ffmpeg_pid = pid;
    w->ffmpeg_video = fdopen(fds[1], "wb");
    if (!w->ffmpeg_video) FATAL("Failed to open the pipe to ffmpeg");
}

}  // namespace

double seconds_at_beat(const Demo& demo, double beat) {
    return demo.music->seconds_at_beat(beat);
}

void read_window_rgb(int width, int height, std::vector<unsigned char>* rgb) {
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> bottom_first(stride * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_first.data());
    rgb->resize(stride * height);
    for (int y = 0; y < height; ++y) {
        memcpy(rgb->data() + stride * y, bottom_first.data() + stride * (height - 1 - y), stride);
    }
}

std::vector<float> capture_sound(const Demo& demo, int64_t first_frame, int frames, int fps) {
    const double samples_per_frame = AUDIO_RATE / static_cast<double>(fps);
    return music_span(*demo.music, std::llround(first_frame * samples_per_frame),
                      std::llround(frames * samples_per_frame));
}

void offline_begin(Demo* demo) {
    srand(OFFLINE_RANDOM_SEED);
    demo->music->use_virtual_clock();
    demo->music->play();  // on the virtual clock: plays until its end is reached
}

void capture_writer_open(CaptureWriter* w, const std::string& file, bool use_ffmpeg, int fps,
                         int width, int height, const std::vector<float>& audio) {
    *w = CaptureWriter();
    w->use_ffmpeg = use_ffmpeg;
    w->file = file;
    w->stem = without_extension(file);
    w->width = width;
    w->height = height;
    if (!use_ffmpeg) {
        write_wav(w->stem + ".wav", audio.data(), static_cast<int64_t>(audio.size() / AUDIO_CHANNELS));
        return;
    }
    std::string audio_path;
    FILE* audio_file = platform_temp_file_open(&audio_path);
    if (!audio_file) FATAL("Failed to create a temporary file for the capture's sound");
    if (fwrite(audio.data(), sizeof(float), audio.size(), audio_file) != audio.size() ||
        fclose(audio_file) != 0) {
        FATAL("Failed to write the capture's sound to %s", audio_path.c_str());
    }
    signal(SIGPIPE, SIG_IGN);  // a failing ffmpeg shows as a write error
    start_ffmpeg(w, fps, audio_path);
}

void capture_writer_put(CaptureWriter* w, const unsigned char* rgb) {
    const size_t bytes = static_cast<size_t>(w->width) * w->height * 3;
    if (w->use_ffmpeg) {
        if (fwrite(rgb, 1, bytes, w->ffmpeg_video) != bytes) {
            FATAL("Writing to ffmpeg failed for %s", w->file.c_str());
        }
    } else {
        char name[32];
        snprintf(name, sizeof(name), "_%06d.png", w->frames_written);
        std::string path = w->stem + name;
        if (!png_write_file(path.c_str(), w->width, w->height, 3, rgb)) {
            FATAL("Failed to write %s", path.c_str());
        }
    }
    ++w->frames_written;
}

void capture_writer_close(CaptureWriter* w) {
    if (!w->use_ffmpeg) return;
    if (fclose(w->ffmpeg_video) != 0) FATAL("Writing to ffmpeg failed for %s", w->file.c_str());
    w->ffmpeg_video = nullptr;
    int status = 0;
    waitpid(w->ffmpeg_pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        FATAL("ffmpeg failed to write %s", w->file.c_str());
    }
}

void capture_frame(Demo* demo, double seconds, CaptureWriter* writer,
                   std::vector<unsigned char>* rgb) {
    draw_at(demo, seconds);
    read_window_rgb(demo->width, demo->height, rgb);
    capture_writer_put(writer, rgb->data());
    SDL_GL_SwapBuffers();
}

void render_shots(Demo* demo, const std::vector<ShotRequest>& shots) {
    offline_begin(demo);
    // In time order, so every scene meets its frames as it would in a run.
    std::vector<ShotRequest> ordered = shots;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ShotRequest& a, const ShotRequest& b) { return a.beat < b.beat; });
    std::vector<unsigned char> rgb;
    for (const ShotRequest& shot : ordered) {
        draw_at(demo, seconds_at_beat(*demo, shot.beat));
        read_window_rgb(demo->width, demo->height, &rgb);
        if (!png_write_file(shot.file.c_str(), demo->width, demo->height, 3, rgb.data())) {
            FATAL("Failed to write %s", shot.file.c_str());
        }
        SDL_GL_SwapBuffers();
        printf("shot at beat %g: %s\n", shot.beat, shot.file.c_str());
    }
}

void render_capture(Demo* demo, const CaptureRequest& request) {
    offline_begin(demo);
    Music* music = demo->music;

    const double length = static_cast<double>(music->stream->pcm.frames) / AUDIO_RATE;
    const double from = request.from_given ? seconds_at_beat(*demo, request.from_beat) : 0.0;
    const double to = request.to_given ? seconds_at_beat(*demo, request.to_beat) : length;
    if (!(to > from)) FATAL("Nothing to capture between beats %g and %g", request.from_beat, request.to_beat);

    // Frame n shows the music at n / fps seconds.
    const int64_t first = static_cast<int64_t>(std::ceil(from * request.fps - 1e-9));
    const int total = static_cast<int>(std::llround((to - from) * request.fps));

    CaptureWriter writer;
    capture_writer_open(&writer, request.file, program_in_path("ffmpeg"), request.fps, demo->width,
                        demo->height, capture_sound(*demo, first, total, request.fps));

    std::vector<unsigned char> rgb;
    const double started = platform_ticks_seconds();
    for (int i = 0; i < total; ++i) {
        capture_frame(demo, static_cast<double>(first + i) / request.fps, &writer, &rgb);
        const float beat = static_cast<float>(music->beats());
        print_progress(i + 1, total, beat, started, i + 1 == total);
        // Keep the window responsive and let Esc stop a long capture.
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // The end of the music posts a quit request of its own; only the
            // viewer's Esc or window close stops a capture.
            bool esc = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
            bool closed = event.type == SDL_QUIT && music->is_playing();
            if ((esc || closed) && i + 1 < total) {
                // What was written stays a whole, playable file.
                capture_writer_close(&writer);
                fprintf(stderr, "\nCapture stopped at beat %.2f (frame %d of %d): %s\n", beat, i + 1,
                        total, writer.use_ffmpeg ? request.file.c_str() : (writer.stem + "_*.png").c_str());
                exit(1);
            }
        }
    }
    capture_writer_close(&writer);
    if (writer.use_ffmpeg) {
        printf("Captured %d frames at %d fps to %s\n", total, request.fps, request.file.c_str());
    } else {
        printf("ffmpeg not found: wrote %d frames as %s_NNNNNN.png and the sound as %s.wav\n", total,
               writer.stem.c_str(), writer.stem.c_str());
    }
}
