// Hitches at scene starts: the production from beat 0 to the end of the
// music in one fresh process, frame after frame on the virtual music clock
// at 30 frames per second, each frame drawn, finished (glFinish) and swapped
// as in a real-time run. Nothing is drawn beforehand, so a scene's first
// frames pay for whatever the driver does at a first use (compiling a
// program variant, uploading or building a texture's mipmaps).
//
// Before the walk the Demo warms up as a real-time run does behind its
// loading screen (Demo::warm_up); PLUVOS_BENCH_NO_WARM_UP=1 in the
// environment leaves that out, to see what it saves.
//
// For each scene: the median frame over its interval and the worst frame in
// the first beat after it starts, and their ratio (goal: at most 2).
// Mesa's shader disk cache is off by default, as on a viewer's first run;
// MESA_SHADER_CACHE_DISABLE=false in the environment measures a warm cache.
//
// Needs the packed data file (build/demo/data.ztl) and a display or Xvfb:
//   cd build && ../scripts/headless.sh ./bench_scene_starts
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/offline.h"
#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "scenes/scene/scene.h"
#include "util/data/datafile.h"
#include "util/music/music.h"

namespace {

const int FPS = 30;
const int WIDTH = 640, HEIGHT = 360;

Demo* open_production() {
    if (chdir(PLUVOS_DEMO_DIR) != 0) return nullptr;
    setenv("SDL_VIDEODRIVER", "x11", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!SDL_SetVideoMode(WIDTH, HEIGHT, 0, SDL_OPENGL | SDL_RESIZABLE)) return nullptr;
    if (glewInit() != GLEW_OK) return nullptr;
    data_mode = DATA_READ;
    read_datafile();
    Demo* demo = new Demo(16.0f / 9.0f);
    demo->resize(WIDTH, HEIGHT);
    offline_begin(demo);
    return demo;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct SceneFigures {
    std::vector<double> frames_ms;   // every frame while the scene is active
    double start_worst_ms = 0.0;     // worst frame in its first beat
    double start_worst_beat = 0.0;
};

void BM_ShowFromTheStart(benchmark::State& state) {
    static Demo* demo = open_production();
    if (!demo) {
        state.SkipWithError("no OpenGL window or no data.ztl in the demo folder");
        return;
    }
    std::vector<SceneFigures> figures(demo->scenes.size());
    const char* no_warm_up = getenv("PLUVOS_BENCH_NO_WARM_UP");
    const bool warm_up = !(no_warm_up && no_warm_up[0] == '1');
    double warm_up_seconds = 0.0;
    if (warm_up) {
        const double t0 = platform_ticks_seconds();
        demo->warm_up();
        warm_up_seconds = platform_ticks_seconds() - t0;
    }
    for (auto _ : state) {
        const double length = static_cast<double>(demo->music->stream->pcm.frames) / AUDIO_RATE;
        const int frames = static_cast<int>(length * FPS);
        for (int n = 0; n < frames; ++n) {
            const double seconds = static_cast<double>(n) / FPS;
            const double t0 = platform_ticks_seconds();
            demo->music->set_virtual_seconds(seconds);
            demo->draw_frame();
            glFinish();
            SDL_GL_SwapBuffers();
            const double ms = (platform_ticks_seconds() - t0) * 1000.0;
            const float beat = static_cast<float>(demo->music->beats_at(seconds));
            for (size_t i = 0; i < demo->scenes.size(); ++i) {
                const Scene& scene = *demo->scenes[i];
                if (beat < scene.start_beat || beat >= scene.end_beat) continue;
                figures[i].frames_ms.push_back(ms);
                if (beat < scene.start_beat + 1.0f && ms > figures[i].start_worst_ms) {
                    figures[i].start_worst_ms = ms;
                    figures[i].start_worst_beat = beat;
                }
            }
        }
    }
    if (warm_up) {
        printf("\nwarm-up: %.2f s\n", warm_up_seconds);
    } else {
        printf("\nno warm-up\n");
    }
    printf("%-16s %10s %16s %8s\n", "scene", "median ms", "first beat worst", "ratio");
    for (size_t i = 0; i < figures.size(); ++i) {
        const double m = median(figures[i].frames_ms);
        const double ratio = m > 0 ? figures[i].start_worst_ms / m : 0.0;
        printf("%-16s %10.1f %9.1f at %5.1f %8.2f\n", demo->scene_names[i], m, figures[i].start_worst_ms,
               figures[i].start_worst_beat, ratio);
        state.counters[std::string(demo->scene_names[i]) + "_ratio"] = ratio;
    }
    printf("\n");
}
BENCHMARK(BM_ShowFromTheStart)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
