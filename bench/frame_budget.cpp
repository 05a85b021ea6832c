// The frame budget of every scene: each scene of the production renders
// alone over a sample of beats spread across its interval (virtual music
// clock, glFinish after every frame), at 640x360 and 1280x720. The table
// gives frames per second and the milliseconds per frame spent in
// animation and skinning, depth (shadow) passes, colour passes, effects and
// the rest (clears, buffer uploads, portraits, state changes).
//
// Every frame is drawn into the show's picture and resolved into the window
// as the program does; PLUVOS_BENCH_AA=N draws with N samples per pixel
// (as --aa Nx), the resolve included in the frame's time.
//
// Needs the packed data file (build/demo/data.ztl) and a display or Xvfb:
//   cd build && ../scripts/headless.sh ./bench_frame_budget
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <cxxabi.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "demo/demo.h"
#include "demo/offline.h"
#include "demo/timeline.h"
#include "scenes/scene/scene.h"
#include "util/data/datafile.h"
#include "util/fbo/picture_target.h"
#include "util/music/music.h"
#include "util/util/frame_profile.h"

namespace {

const int SAMPLE_BEATS = 24;  // beats sampled per scene, evenly over its interval

struct Bench {
    bool ready = false;
    Demo* demo = nullptr;
};
Bench bench;

void wait_for_gpu() { glFinish(); }

bool open_production() {
    if (bench.ready) return true;
    if (chdir(PLUVOS_DEMO_DIR) != 0) return false;
    setenv("SDL_VIDEODRIVER", "x11", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "bench_frame_budget: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!SDL_SetVideoMode(640, 360, 0, SDL_OPENGL | SDL_RESIZABLE)) {
        fprintf(stderr, "bench_frame_budget: %s\n", SDL_GetError());
        return false;
    }
    if (glewInit() != GLEW_OK) return false;
    const char* aa = getenv("PLUVOS_BENCH_AA");
    picture_target_init(aa ? atoi(aa) : 0);
    data_mode = DATA_READ;
    read_datafile();
    bench.demo = new Demo(16.0f / 9.0f);
    bench.demo->resize(640, 360);
    offline_begin(bench.demo);
    bench.ready = true;
    return true;
}

bool set_window_size(int width, int height) {
    if (bench.demo->width == width && bench.demo->height == height) return true;
    if (!SDL_SetVideoMode(width, height, 0, SDL_OPENGL | SDL_RESIZABLE)) return false;
    // llvmpipe keeps drawing into the old drawable's size until the next
    // buffer swap: without one the window passes would stay at the first
    // size.
    SDL_GL_SwapBuffers();
    bench.demo->resize(width, height);
    return true;
}

std::string class_name(const Scene& scene) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(scene).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(scene).name();
    free(name);
    return out;
}

void BM_SceneFrame(benchmark::State& state, size_t index, int width, int height) {
    if (!set_window_size(width, height)) {
        state.SkipWithError("the window could not be resized");
        return;
    }
    Demo* demo = bench.demo;
    Scene* scene = demo->scenes[index];
    // Sample beats from the scene's start to just before its end (the
    // production's last scene ends where the music's tail begins).
    const float start = scene->start_beat;
    const float span = scene->end_beat - start;
    FrameProfile& profile = frame_profile();
    auto frame = [&](int k, bool profiled) {
        const float beat = start + span * (k % SAMPLE_BEATS + 0.5f) / SAMPLE_BEATS;
        demo->prime_first_frames(beat);
        demo->music->set_virtual_seconds(demo->music->seconds_at_beat(beat));
        picture_target_bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        profile.enabled = profiled;
        render_timeline({scene}, beat, width, height);
        picture_target_resolve();
        glFinish();
        profile.enabled = false;
    };
    // One untimed round first: llvmpipe compiles each program at its first
    // draw, and shadow maps are made at the window's size.
    for (int k = 0; k < SAMPLE_BEATS; ++k) frame(k, false);
    profile.sync = wait_for_gpu;
    frame_profile_reset();
    int k = 0;
    for (auto _ : state) frame(k++, true);
    const double n = static_cast<double>(state.iterations());
    auto ms = [&](ProfileStage s) { return benchmark::Counter(profile.seconds[s] * 1000.0 / n); };
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["skin_ms"] = ms(PROFILE_SKINNING);
    state.counters["depth_ms"] = ms(PROFILE_DEPTH);
    state.counters["colour_ms"] = ms(PROFILE_COLOUR);
    state.counters["effects_ms"] = ms(PROFILE_EFFECTS);
    profile.sync = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!open_production()) {
        fprintf(stderr, "bench_frame_budget: no OpenGL window or no data.ztl in %s\n",
                PLUVOS_DEMO_DIR);
        return 1;
    }
    const int sizes[2][2] = {{640, 360}, {1280, 720}};
    for (const auto& size : sizes) {
        for (size_t i = 0; i < bench.demo->scenes.size(); ++i) {
            const std::string name = class_name(*bench.demo->scenes[i]) + "/" +
                                     std::to_string(size[0]) + "x" + std::to_string(size[1]);
            benchmark::RegisterBenchmark(name.c_str(), BM_SceneFrame, i, size[0], size[1])
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(SAMPLE_BEATS);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
