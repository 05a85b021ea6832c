// For the benchmarks that run the demo for long: their window, and what a
// long-running process holds, to check it stays flat (live OpenGL objects by
// kind, resident memory, open file descriptors). The GL counts need a
// current OpenGL context.
#pragma once

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// An SDL window of width x height with an OpenGL context (8-bit channels,
// double-buffered) and GLEW set up, SDL's dummy sound driver chosen; false,
// with SDL's reason on standard error after `name`, when there is none.
inline bool open_bench_window(int width, int height, const char* name) {
    setenv("SDL_VIDEODRIVER", "x11", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "%s: %s\n", name, SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!SDL_SetVideoMode(width, height, 0, SDL_OPENGL)) {
        fprintf(stderr, "%s: %s\n", name, SDL_GetError());
        return false;
    }
    return glewInit() == GLEW_OK;
}

// Live OpenGL objects by kind: every name up to the newest the driver has
// handed out is asked with its glIs* call (names are not reused before they
// wrap around, so nothing older is missed).
struct GlObjects {
    int textures = 0, buffers = 0, framebuffers = 0, renderbuffers = 0;
    int glsl = 0;  // shader and program objects (one name space)
    int arb_programs = 0, display_lists = 0;
    int total() const {
        return textures + buffers + framebuffers + renderbuffers + glsl + arb_programs + display_lists;
    }
};

template <typename Gen, typename Del, typename Is>
inline int count_live(Gen gen, Del del, Is is) {
    GLuint newest = 0;
    gen(1, &newest);
    del(1, &newest);
    int live = 0;
    for (GLuint name = 1; name < newest; ++name)
        if (is(name)) ++live;
    return live;
}

inline GlObjects count_gl_objects() {
    GlObjects o;
    o.textures = count_live(glGenTextures, glDeleteTextures, glIsTexture);
    o.buffers = count_live(glGenBuffers, glDeleteBuffers, glIsBuffer);
    o.framebuffers = count_live(glGenFramebuffersEXT, glDeleteFramebuffersEXT, glIsFramebufferEXT);
    o.renderbuffers = count_live(glGenRenderbuffersEXT, glDeleteRenderbuffersEXT, glIsRenderbufferEXT);
    o.arb_programs = count_live(glGenProgramsARB, glDeleteProgramsARB, glIsProgramARB);
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glDeleteShader(shader);
    for (GLuint name = 1; name < shader; ++name)
        if (glIsShader(name) || glIsProgram(name)) ++o.glsl;
    const GLuint list = glGenLists(1);
    glDeleteLists(list, 1);
    for (GLuint name = 1; name < list; ++name)
        if (glIsList(name)) ++o.display_lists;
    return o;
}

// Resident memory in MB, from /proc/self/statm (pages).
inline double resident_mb() {
    FILE* fp = fopen("/proc/self/statm", "r");
    if (!fp) return -1.0;
    long size = 0, resident = 0;
    const int read = fscanf(fp, "%ld %ld", &size, &resident);
    fclose(fp);
    if (read != 2) return -1.0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Open file descriptors, from /proc/self/fd (the listing's own not counted).
inline int open_fds() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int n = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++n;
    closedir(dir);
    return n - 1;
}

// What a process holds at one moment.
struct ResourceSample {
    double rss_mb;
    int fds;
    GlObjects gl;
};

inline ResourceSample sample_resources() { return {resident_mb(), open_fds(), count_gl_objects()}; }

// The growth from `first` to `last` as a benchmark's counters.
template <typename State>
void set_growth_counters(State& state, const ResourceSample& first, const ResourceSample& last) {
    state.counters["rss_growth_MB"] = last.rss_mb - first.rss_mb;
    state.counters["fd_growth"] = last.fds - first.fds;
    state.counters["gl_growth"] = last.gl.total() - first.gl.total();
}
