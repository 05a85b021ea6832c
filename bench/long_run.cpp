// A long run stays flat: the whole production, from beat 0 to the end of the
// music, is rendered again and again on the virtual music clock (one frame
// every beat, 320x180, the same frame path as a capture), and after every
// loop the process's resident memory, its open file descriptors and its live
// OpenGL objects are sampled. A loop that leaks shows as growth from the
// first loop on; the first loop itself builds what is made on first use
// (programs compiled at their first draw, shadow maps, buffers).
//
// Each benchmark iteration is one loop; a line per loop goes to standard
// output, and the counters give the growth from the end of the first loop to
// the end of the last. PLUVOS_LONG_RUN_LOOPS sets the number of loops
// (default 11: the first and ten more), PLUVOS_LONG_RUN_SIZE the window's
// size (default 320x180). After each loop a second line splits the resident
// memory by kind (resource_counts.h: the decoded music, the data file's
// entries, images, shadow maps, render targets, buffer objects and the
// rest). A build with the leak checker runs it before shutting down, as the
// demo does.
//
// Needs the packed data file (build/demo/data.ztl) and a display or Xvfb:
//   scripts/long-run.sh            (or: cd build && ../scripts/headless.sh ./bench_long_run)
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resource_counts.h"
#include "demo/demo.h"
#include "demo/offline.h"
#include "platform/leak_check.h"
#include "util/data/datafile.h"
#include "util/music/music.h"

namespace {

int width = 320;
int height = 180;

using Sample = ResourceSample;

Sample sample() { return sample_resources(); }

Demo* demo = nullptr;

bool open_production() {
    if (chdir(PLUVOS_DEMO_DIR) != 0) return false;
    if (!open_bench_window(width, height, "bench_long_run")) return false;
    data_mode = DATA_READ;
    read_datafile();
    demo = new Demo(16.0f / 9.0f);
    demo->resize(width, height);
    offline_begin(demo);
    return true;
}

// One loop: a frame at every beat from 0 to the end of the music, as a
// capture draws it (first frames primed, virtual clock, swap), with the
// window's events taken off the queue (the end of the music asks to quit).
void whole_show() {
    const float end = demo->music_end_beat();
    for (float beat = 0.0f; beat <= end; beat += 1.0f) {
        const double seconds = demo->music->seconds_at_beat(beat);
        demo->prime_first_frames(beat);
        demo->music->set_virtual_seconds(seconds);
        demo->draw_frame();
        SDL_GL_SwapBuffers();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
    glFinish();
}

void BM_WholeShowLoop(benchmark::State& state) {
    std::vector<Sample> samples;
    samples.push_back(sample());
    printf("%5s %9s %5s %8s %8s %5s %6s %5s %5s %6s %6s\n", "loop", "rss_MB", "fds", "gl_all", "textures",
           "bufs", "fbos", "rbos", "glsl", "arb", "lists");
    auto print = [](const char* what, const Sample& s) {
        printf("%5s %9.1f %5d %8d %8d %5d %6d %5d %5d %6d %6d\n", what, s.rss_mb, s.fds, s.gl.total(),
               s.gl.textures, s.gl.buffers, s.gl.framebuffers, s.gl.renderbuffers, s.gl.glsl,
               s.gl.arb_programs, s.gl.display_lists);
        fflush(stdout);
    };
    auto print_memory = [](const char* what) {
        const MemoryByKind m = memory_by_kind(&demo->music->stream->pcm);
        printf("%5s memory MB: resident %.1f = music %.1f + data file %.1f + images %.1f + shadow maps %.1f"
               " + render targets %.1f + buffers %.1f + rest %.1f\n",
               what, m.rss, m.music, m.data_file, m.images, m.shadow_maps, m.render_targets, m.buffers, m.rest());
        fflush(stdout);
    };
    print("start", samples.back());
    print_memory("start");
    int loop = 0;
    for (auto _ : state) {
        whole_show();
        state.PauseTiming();
        samples.push_back(sample());
        print(std::to_string(++loop).c_str(), samples.back());
        print_memory(std::to_string(loop).c_str());
        state.ResumeTiming();
    }
    if (samples.size() < 3) return;
    const Sample& first = samples[1];
    const Sample& last = samples.back();
    state.counters["loops_after_first"] = static_cast<double>(samples.size() - 2);
    state.counters["rss_MB_after_first"] = first.rss_mb;
    set_growth_counters(state, first, last);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int loops = 11;
    if (const char* text = getenv("PLUVOS_LONG_RUN_LOOPS")) {
        char* end = nullptr;
        const long n = strtol(text, &end, 10);
        if (end == text || *end != '\0' || n < 2 || n > 10000) {
            fprintf(stderr, "bench_long_run: PLUVOS_LONG_RUN_LOOPS must be a whole number from 2 to 10000\n");
            return 1;
        }
        loops = static_cast<int>(n);
    }
    if (const char* text = getenv("PLUVOS_LONG_RUN_SIZE")) {
        if (sscanf(text, "%dx%d", &width, &height) != 2 || width < 16 || height < 16 || width > 4096 ||
            height > 4096) {
            fprintf(stderr, "bench_long_run: PLUVOS_LONG_RUN_SIZE must be WxH, each side 16 to 4096\n");
            return 1;
        }
    }
    if (!open_production()) {
        fprintf(stderr, "bench_long_run: no OpenGL window or no data.ztl in %s\n", PLUVOS_DEMO_DIR);
        return 1;
    }
    const std::string name = "WholeShowLoop/" + std::to_string(width) + "x" + std::to_string(height);
    benchmark::RegisterBenchmark(name.c_str(), BM_WholeShowLoop)
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(loops);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The Demo and its shared resources live until the process ends, as in
    // the demo itself; they stay reachable for the check.
    check_leaks_before_shutdown();
    SDL_Quit();
    return 0;
}
