// Offline capture against drawing alone, at 640x360 and 1280x720: over the
// same frames of the timeline (virtual music clock, 30 frames per second
// from beat 20, where the city gets going), first only drawn as fast as the
// renderer goes (glFinish per frame), then captured as `--capture` does,
// from opening the writer to the finished file, so ffmpeg's encoding on the
// other core and its start and drain are part of the time. Both writers are
// measured: ffmpeg (H.264 + AAC) and the PNG sequence with a WAV file that
// is written when ffmpeg is missing.
//
// Counters: render_fps and capture_fps side by side and their ratio; the
// split of a captured frame in milliseconds: drawing (until the picture is
// finished), read-back, hand-over (waiting for a free buffer, i.e. for the
// encoder), the buffer swap, and the writer's open and close per frame.
//
// Needs the packed data file (build/demo/data.ztl) and a display or Xvfb:
//   cd build && ../scripts/headless.sh ./bench_capture
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/offline.h"
#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "util/data/datafile.h"
#include "util/music/music.h"

namespace {

const int FPS = 30;
const int FRAMES_PER_CAPTURE = 4 * FPS;
const double FIRST_BEAT = 20.0;  // where the timeline gets going

// The window, the production and a private output folder, made once for the
// whole program (under Xvfb headless).
struct Bench {
    bool ready = false;
    Demo* demo = nullptr;
    std::string dir;
};
Bench bench;

bool open_production() {
    if (bench.ready) return true;
    if (chdir(PLUVOS_DEMO_DIR) != 0) return false;
    setenv("SDL_VIDEODRIVER", "x11", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return false;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!SDL_SetVideoMode(640, 360, 0, SDL_OPENGL | SDL_RESIZABLE)) return false;
    if (glewInit() != GLEW_OK) return false;
    data_mode = DATA_READ;
    read_datafile();
    bench.demo = new Demo(16.0f / 9.0f);
    bench.demo->resize(640, 360);
    offline_begin(bench.demo);
    char dir[] = "/tmp/pluvos_bench_capture_XXXXXX";
    if (!mkdtemp(dir)) return false;
    bench.dir = dir;
    bench.ready = true;
    return true;
}

// The window at the capture's size; SDL 1.2 on X11 keeps the GL context
// (and so the production's textures and programs) across the change.
bool set_window_size(int width, int height) {
    if (!SDL_SetVideoMode(width, height, 0, SDL_OPENGL | SDL_RESIZABLE)) return false;
    // llvmpipe keeps drawing into the old drawable's size until the next
    // buffer swap: without one the window passes would stay at the first
    // size.
    SDL_GL_SwapBuffers();
    bench.demo->resize(width, height);
    return true;
}

// Renders the frame at `seconds` as a capture does, without reading it.
void draw_at(Demo* demo, double seconds) {
    demo->prime_first_frames(static_cast<float>(demo->music->beats_at(seconds)));
    demo->music->set_virtual_seconds(seconds);
    demo->draw_frame();
}

struct Split {
    double draw = 0, read = 0, handover = 0, swap = 0, open_close = 0;
};

void BM_Capture(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool use_ffmpeg = state.range(2) != 0;
    if (!open_production() || !set_window_size(width, height)) {
        state.SkipWithError("no OpenGL window or no data.ztl in the demo folder");
        return;
    }
    if (use_ffmpeg && !program_in_path("ffmpeg")) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    Demo* demo = bench.demo;
    const double length = static_cast<double>(demo->music->stream->pcm.frames) / AUDIO_RATE;
    const int64_t first_frame = static_cast<int64_t>(demo->music->seconds_at_beat(FIRST_BEAT) * FPS);
    const int64_t last_frame = static_cast<int64_t>(length * FPS) - FRAMES_PER_CAPTURE;
    int64_t frame = first_frame;
    const std::string file = bench.dir + (use_ffmpeg ? "/capture.mp4" : "/capture.png");
    double render_seconds = 0, capture_seconds = 0;
    Split split;
    for (auto _ : state) {
        // Successive stretches of the timeline, round the song.
        if (frame > last_frame) frame = first_frame;
        // Drawing alone: the picture's own pace.
        double t0 = platform_ticks_seconds();
        for (int i = 0; i < FRAMES_PER_CAPTURE; ++i) {
            draw_at(demo, static_cast<double>(frame + i) / FPS);
            glFinish();
        }
        render_seconds += platform_ticks_seconds() - t0;

        // The same frames captured, each step timed.
        const double capture_start = platform_ticks_seconds();
        CaptureWriter writer;
        capture_writer_open(&writer, file, use_ffmpeg, FPS, width, height,
                            capture_sound(*demo, frame, FRAMES_PER_CAPTURE, FPS));
        double t = platform_ticks_seconds();
        split.open_close += t - capture_start;
        for (int i = 0; i < FRAMES_PER_CAPTURE; ++i, ++frame) {
            draw_at(demo, static_cast<double>(frame) / FPS);
            glFinish();
            double t1 = platform_ticks_seconds();
            unsigned char* pixels = capture_writer_frame(&writer);
            double t2 = platform_ticks_seconds();
            read_window_bgra(width, height, pixels);
            double t3 = platform_ticks_seconds();
            capture_writer_submit(&writer);
            double t4 = platform_ticks_seconds();
            SDL_GL_SwapBuffers();
            double t5 = platform_ticks_seconds();
            split.draw += t1 - t;
            split.handover += (t2 - t1) + (t4 - t3);
            split.read += t3 - t2;
            split.swap += t5 - t4;
            t = t5;
        }
        capture_writer_close(&writer);
        const double capture_end = platform_ticks_seconds();
        split.open_close += capture_end - t;
        capture_seconds += capture_end - capture_start;
    }
    const double frames = static_cast<double>(state.iterations()) * FRAMES_PER_CAPTURE;
    const double render_fps = frames / render_seconds;
    const double capture_fps = frames / capture_seconds;
    state.counters["render_fps"] = render_fps;
    state.counters["capture_fps"] = capture_fps;
    state.counters["ratio"] = capture_fps / render_fps;
    state.counters["draw_ms"] = split.draw * 1000 / frames;
    state.counters["read_ms"] = split.read * 1000 / frames;
    state.counters["handover_ms"] = split.handover * 1000 / frames;
    state.counters["swap_ms"] = split.swap * 1000 / frames;
    state.counters["open_close_ms"] = split.open_close * 1000 / frames;
    state.SetLabel(use_ffmpeg ? "ffmpeg H.264+AAC" : "PNG sequence + WAV");
}
BENCHMARK(BM_Capture)
    ->ArgNames({"width", "height", "ffmpeg"})
    ->Args({640, 360, 1})
    ->Args({1280, 720, 1})
    ->Args({640, 360, 0})
    ->Args({1280, 720, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The output folder and what the last captures left there.
    if (!bench.dir.empty()) {
        if (DIR* d = opendir(bench.dir.c_str())) {
            while (dirent* entry = readdir(d)) {
                if (entry->d_name[0] != '.') unlink((bench.dir + "/" + entry->d_name).c_str());
            }
            closedir(d);
        }
        rmdir(bench.dir.c_str());
    }
    return 0;
}
