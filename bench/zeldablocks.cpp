// Flying blocks at the production's largest count: 1500 blocks moved and
// drawn per frame, with every heap allocation counted (operator new and the
// C allocator are replaced in this program). Reports allocations per frame
// for the update alone (the effect's own work: must be 0) and for the whole
// frame with the draw (the effect's and the GL driver's), beside the time.
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "effects/zeldablocks/zeldablocks.h"
#include "util/data/datafile.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {
std::atomic<long> allocations{0};
}

extern "C" void* malloc(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_malloc(size ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }

namespace {

const unsigned BLOCKS = 1500;

// One window with a GL context for the whole program (under Xvfb headless).
bool open_window() {
    static bool open = false;
    if (open) return true;
    if (chdir(PLUVOS_SOURCE_DIR) != 0) return false;
    data_mode = DATA_LOOSE;
    setenv("SDL_VIDEODRIVER", "x11", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!SDL_SetVideoMode(640, 360, 0, SDL_OPENGL)) return false;
    if (glewInit() != GLEW_OK) return false;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.056, 0.056, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, -3, -12);
    glRotatef(-70, 1, 0, 0);
    open = true;
    return true;
}

Effects::ZeldaBlocks* make_blocks() {
    auto* blocks = new Effects::ZeldaBlocks;
    Vector4 from = {-4, -4, 0, 1}, to = {4, 4, 6, 1};
    blocks->init(BLOCKS, 0.15f, from, to);
    return blocks;
}

void BM_ZeldaBlocksUpdate(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    Effects::ZeldaBlocks* blocks = make_blocks();
    float t = 0;
    long before = allocations.load();
    for (auto _ : state) {
        blocks->update(t);
        t += 0.02f;
        benchmark::DoNotOptimize(blocks->vertex_data);
    }
    long during = allocations.load() - before;
    state.counters["allocations_per_frame"] = double(during) / double(state.iterations());
    state.counters["blocks"] = BLOCKS;
    delete blocks;
}
BENCHMARK(BM_ZeldaBlocksUpdate)->Unit(benchmark::kMicrosecond);

void BM_ZeldaBlocksRender(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    Effects::ZeldaBlocks* blocks = make_blocks();
    float t = 0;
    blocks->render(t);  // the driver's first draw compiles the program
    glFinish();
    long before = allocations.load();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        blocks->render(t);
        glFinish();
        t += 0.02f;
    }
    long during = allocations.load() - before;
    // Everything counted here is the GL driver's: the update above
    // allocates nothing.
    state.counters["allocations_per_frame_with_driver"] = double(during) / double(state.iterations());
    state.counters["blocks"] = BLOCKS;
    delete blocks;
}
BENCHMARK(BM_ZeldaBlocksRender)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
