// Reloading while the show runs, in a temporary copy of the loose data, with
// the city at beat 40 on screen at 640x360:
//
// 1. Latency: a file is saved the way an editor saves (a new file beside it,
//    renamed over it), and the driver's own per-frame watch (Demo::poll_watch,
//    as a --watch run calls it) takes it in; the time from the save to the
//    end of the first frame that shows it (buffer swap and glFinish), five
//    saves each of a shader source of the city's light pass, a facade image
//    and the city's model. Beside it, the median frame time of the frames
//    between the reloads, against the frames before any reload.
// 2. Flat resources: PLUVOS_RELOAD_ROUNDS rounds (default 50) of one reload
//    of every kind (shader, image, model, modulator template) through F5's
//    path, a frame after each; resident memory, open descriptors and live GL
//    objects before the rounds and every ten rounds after.
//
// Needs the loose data (build/demo/data) and a display or Xvfb:
//   cd build && ../scripts/headless.sh ./bench_reload
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resource_counts.h"
#include "demo/demo.h"
#include "demo/offline.h"
#include "platform/clock.h"
#include "util/data/datafile.h"
#include "util/music/music.h"

namespace {

const int WIDTH = 640;
const int HEIGHT = 360;
const float BEAT = 40.0f;  // the city, its facades and light pass in view
const int SAVES = 5;       // per kind, for the latency

const char SHADER[] = "data/common/shaders/shadow_cube_single_material_tex.frag";
const char IMAGE[] = "data/pluvos/facade_brick.png";
const char MODEL[] = "data/pluvos/city_logo_lights.dae";
const char MODULATORS[] = "data/common/music/cutoff-template.xml";

// The image's second picture, beside the data (outside the watched folder).
const char OTHER_IMAGE[] = "facade_brick_negated.png";

Demo* demo = nullptr;
std::string folder;  // the copy of the loose data's working folder

// Runs a program with its arguments, no shell between; whether it exited 0.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An editor's save: the bytes into a new file, renamed over `path`.
void save(const std::string& path, const std::string& bytes) {
    const std::string next = path + ".saving";
    std::ofstream(next, std::ios::binary | std::ios::trunc) << bytes;
    if (rename(next.c_str(), path.c_str()) != 0) perror(path.c_str());
}

// Two versions of a file that a reload reads alike, and a changed one for
// every save (so no cache of the driver or the disk can answer for it).
struct Versions {
    std::string path;
    std::string original;
    std::string other;  // for an image: a different picture of the same size
    int saves = 0;
    // The next version: text files get a new closing comment each time,
    // the image swaps between its two pictures.
    std::string next() {
        ++saves;
        if (!other.empty()) return saves % 2 ? other : original;
        const bool xml = path.size() > 4 && (path.compare(path.size() - 4, 4, ".xml") == 0 ||
                                              path.compare(path.size() - 4, 4, ".dae") == 0);
        return original + (xml ? "<!-- save " + std::to_string(saves) + " -->\n"
                               : "// save " + std::to_string(saves) + "\n");
    }
};

bool open_show() {
    char name[] = "/tmp/pluvos-bench-reload-XXXXXX";
    if (mkdtemp(name) == nullptr) return false;
    folder = name;
    if (!run({"cp", "-r", std::string(PLUVOS_DEMO_DIR) + "/data", folder + "/data"}) || chdir(folder.c_str()) != 0)
        return false;
    // The image's second picture: its colours turned round, the same size.
    if (!run({"convert", IMAGE, "-negate", std::string("png:") + OTHER_IMAGE})) {
        fprintf(stderr, "bench_reload: ImageMagick's convert is needed\n");
        return false;
    }
    if (!open_bench_window(WIDTH, HEIGHT, "bench_reload")) return false;
    data_mode = DATA_LOOSE;
    demo = new Demo(16.0f / 9.0f);
    demo->resize(WIDTH, HEIGHT);
    offline_begin(demo);
    demo->music->set_virtual_seconds(demo->music->seconds_at_beat(BEAT));
    demo->prime_first_frames(BEAT);
    demo->watch = true;
    demo->start_watching();
    return true;
}

// One frame of the show as the run draws it, finished; its time in ms.
double frame_ms() {
    const double start = platform_ticks_seconds();
    demo->render_frame();
    glFinish();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    return (platform_ticks_seconds() - start) * 1000.0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Saves `file` and runs the show's frames until the watch has reloaded it;
// the ms from the save to the end of that frame.
double save_to_frame_ms(Versions& file) {
    const double saved = platform_ticks_seconds();
    save(file.path, file.next());
    for (;;) {
        const bool reloaded = demo->poll_watch();
        frame_ms();
        if (reloaded) return (platform_ticks_seconds() - saved) * 1000.0;
        if (platform_ticks_seconds() - saved > 30.0) return -1.0;
    }
}

void BM_SaveToFirstFrame(benchmark::State& state) {
    Versions kinds[3] = {{SHADER, read_bytes(SHADER), ""},
                         {IMAGE, read_bytes(IMAGE), read_bytes(OTHER_IMAGE)},
                         {MODEL, read_bytes(MODEL), ""}};
    const char* names[3] = {"shader", "image", "city model"};
    for (auto _ : state) {
        std::vector<double> before;
        for (int i = 0; i < 30; ++i) before.push_back(frame_ms());
        printf("frames before any reload: median %.1f ms\n", median(before));
        printf("%-12s %10s %10s %10s %16s\n", "file", "median_ms", "min_ms", "max_ms", "frames_between");
        for (int k = 0; k < 3; ++k) {
            std::vector<double> latencies, between;
            for (int s = 0; s < SAVES; ++s) {
                latencies.push_back(save_to_frame_ms(kinds[k]));
                for (int i = 0; i < 20; ++i) between.push_back(frame_ms());
            }
            printf("%-12s %10.0f %10.0f %10.0f %13.1f ms\n", names[k], median(latencies),
                   *std::min_element(latencies.begin(), latencies.end()),
                   *std::max_element(latencies.begin(), latencies.end()), median(between));
            state.counters[std::string(names[k]) + "_median_ms"] = median(latencies);
            state.counters[std::string(names[k]) + "_frame_ms"] = median(between);
        }
        state.counters["frame_ms_before"] = median(before);
        fflush(stdout);
    }
}

using Sample = ResourceSample;

Sample sample() { return sample_resources(); }

void BM_ReloadsStayFlat(benchmark::State& state) {
    int rounds = 50;
    if (const char* text = getenv("PLUVOS_RELOAD_ROUNDS")) rounds = std::max(1, atoi(text));
    Versions kinds[4] = {{SHADER, read_bytes(SHADER), ""},
                         {IMAGE, read_bytes(IMAGE), read_bytes(OTHER_IMAGE)},
                         {MODEL, read_bytes(MODEL), ""},
                         {MODULATORS, read_bytes(MODULATORS), ""}};
    for (auto _ : state) {
        // One round first, so that what is made at a first reload is there.
        for (Versions& file : kinds) {
            save(file.path, file.next());
            demo->reload_changed_files();
            frame_ms();
        }
        printf("%6s %9s %5s %8s %8s %5s %6s %5s %5s\n", "round", "rss_MB", "fds", "gl_all", "textures", "bufs",
               "fbos", "rbos", "glsl");
        const auto print = [](int round, const Sample& s) {
            printf("%6d %9.1f %5d %8d %8d %5d %6d %5d %5d\n", round, s.rss_mb, s.fds, s.gl.total(), s.gl.textures,
                   s.gl.buffers, s.gl.framebuffers, s.gl.renderbuffers, s.gl.glsl);
            fflush(stdout);
        };
        const Sample first = sample();
        print(0, first);
        Sample last = first;
        int failed = 0;
        for (int round = 1; round <= rounds; ++round) {
            for (Versions& file : kinds) {
                save(file.path, file.next());
                failed += demo->reload_changed_files();
                frame_ms();
            }
            if (round % 10 == 0 || round == rounds) {
                last = sample();
                print(round, last);
            }
        }
        state.counters["rounds"] = rounds;
        state.counters["failed_reloads"] = failed;
        set_growth_counters(state, first, last);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!open_show()) {
        fprintf(stderr, "bench_reload: no OpenGL window or no loose data in %s\n", PLUVOS_DEMO_DIR);
        return 1;
    }
    benchmark::RegisterBenchmark("SaveToFirstFrame", BM_SaveToFirstFrame)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ReloadsStayFlat", BM_ReloadsStayFlat)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The copy goes; the demo is left to the process's end, as the program does.
    run({"rm", "-rf", folder});
    return 0;
}
