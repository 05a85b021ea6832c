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

#include "platform/audio_stream.h"
#include "util/data/datafile.h"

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

// Memory by kind, in MB. The OpenGL side is what the driver must hold for the
// live objects (every mipmap level of every texture, renderbuffers with their
// samples, buffer objects), computed from their sizes and formats as the
// driver reports them: a software renderer keeps them in the process's own
// memory. 2D textures with mipmaps are the images; those without are render
// targets and copies of the picture (as the renderbuffers); cube maps are the
// shadow maps. The rest of the resident memory (libraries, the compiled
// programs, the heap of models and skinning) is what remains.
struct MemoryByKind {
    double rss = 0, music = 0, data_file = 0, images = 0, shadow_maps = 0, render_targets = 0, buffers = 0;
    double rest() const { return rss - music - data_file - images - shadow_maps - render_targets - buffers; }
};

// Bytes per texel of the bound level: depth is kept in 32 bits, colour
// rounded up to a power of two (RGB8 is kept as RGBX8).
inline double texel_bytes(GLenum target, GLint level) {
    GLint r = 0, g = 0, b = 0, a = 0, d = 0, st = 0;
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_RED_SIZE, &r);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_GREEN_SIZE, &g);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_BLUE_SIZE, &b);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_ALPHA_SIZE, &a);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH_SIZE, &d);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_STENCIL_SIZE_EXT, &st);
    if (d > 0) return 4;
    int bits = r + g + b + a + st;
    int rounded = 8;
    while (rounded < bits) rounded *= 2;
    return rounded / 8.0;
}

// Bytes of every level of the texture bound to `target` (`faces` of them).
inline double texture_bytes(GLenum face_target, int faces) {
    double bytes = 0;
    for (GLint level = 0; level < 16; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(face_target, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(face_target, level, GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0) break;
        bytes += static_cast<double>(w) * h * texel_bytes(face_target, level) * faces;
    }
    return bytes;
}

inline MemoryByKind memory_by_kind(const AudioPcm* music) {
    const double MB = 1024.0 * 1024.0;
    MemoryByKind m;
    m.rss = resident_mb();
    if (music) m.music = static_cast<double>(audio_pcm_bytes(*music)) / MB;
    for (const DataEntry& entry : data_entries()) m.data_file += static_cast<double>(entry.data.capacity()) / MB;

    while (glGetError() != GL_NO_ERROR) {
    }
    GLint bound_2d = 0, bound_cube = 0, bound_rb = 0, bound_buffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_2d);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound_cube);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &bound_rb);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound_buffer);
    GLuint newest = 0;
    glGenTextures(1, &newest);
    glDeleteTextures(1, &newest);
    for (GLuint name = 1; name < newest; ++name) {
        if (!glIsTexture(name)) continue;
        // A texture binds only to its own target.
        glBindTexture(GL_TEXTURE_2D, name);
        if (glGetError() == GL_NO_ERROR) {
            GLint second_level_width = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &second_level_width);
            (second_level_width > 0 ? m.images : m.render_targets) += texture_bytes(GL_TEXTURE_2D, 1) / MB;
            continue;
        }
        glBindTexture(GL_TEXTURE_CUBE_MAP, name);
        if (glGetError() == GL_NO_ERROR) m.shadow_maps += texture_bytes(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 6) / MB;
    }
    GLuint newest_rb = 0;
    glGenRenderbuffersEXT(1, &newest_rb);
    glDeleteRenderbuffersEXT(1, &newest_rb);
    for (GLuint name = 1; name < newest_rb; ++name) {
        if (!glIsRenderbufferEXT(name)) continue;
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
        GLint w = 0, h = 0, samples = 0, r = 0, g = 0, b = 0, a = 0, d = 0, st = 0;
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &w);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_HEIGHT_EXT, &h);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &samples);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_RED_SIZE_EXT, &r);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_GREEN_SIZE_EXT, &g);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_BLUE_SIZE_EXT, &b);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_ALPHA_SIZE_EXT, &a);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_DEPTH_SIZE_EXT, &d);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_STENCIL_SIZE_EXT, &st);
        const double bytes_per_sample = (d + st > 0) ? 4.0 : ((r + g + b + a) > 16 ? 4.0 : 2.0);
        m.render_targets += static_cast<double>(w) * h * (samples > 0 ? samples : 1) * bytes_per_sample / MB;
    }
    GLuint newest_buffer = 0;
    glGenBuffers(1, &newest_buffer);
    glDeleteBuffers(1, &newest_buffer);
    for (GLuint name = 1; name < newest_buffer; ++name) {
        if (!glIsBuffer(name)) continue;
        glBindBuffer(GL_ARRAY_BUFFER, name);
        GLint size = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        m.buffers += static_cast<double>(size) / MB;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_2d));
    glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(bound_cube));
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, static_cast<GLuint>(bound_rb));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound_buffer));
    while (glGetError() != GL_NO_ERROR) {
    }
    return m;
}
