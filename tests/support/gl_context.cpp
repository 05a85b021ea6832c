// SDL 1.2 window and GLEW for the drawing tests.
#include "support/gl_context.h"

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
struct TestGlState {
    bool open = false;
    int width = 0, height = 0;
};
TestGlState gl_state;
}  // namespace

void test_gl_context(int width, int height) {
    if (gl_state.open && gl_state.width == width && gl_state.height == height) return;
    if (!gl_state.open) {
        // Only X11 will do: SDL would otherwise fall back to a text-mode
        // driver without OpenGL when a connection attempt fails. A display
        // server started just before the tests may still be coming up, and a
        // busy one may refuse a connection now and then: try for a few
        // seconds before giving up.
        setenv("SDL_VIDEODRIVER", "x11", 0);
        int tries = 0;
        while (SDL_Init(SDL_INIT_VIDEO) < 0 && ++tries < 50) SDL_Delay(100);
        if (tries == 50) {
            fprintf(stderr, "test_gl_context: SDL_Init failed: %s\n", SDL_GetError());
            abort();
        }
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    }
    if (!SDL_SetVideoMode(width, height, 0, SDL_OPENGL)) {
        fprintf(stderr, "test_gl_context: SDL_SetVideoMode failed: %s\n", SDL_GetError());
        abort();
    }
    if (!gl_state.open) {
        GLenum err = glewInit();
        if (err != GLEW_OK) {
            fprintf(stderr, "test_gl_context: glewInit: %s\n", glewGetErrorString(err));
            abort();
        }
    }
    gl_state.open = true;
    gl_state.width = width;
    gl_state.height = height;
    glViewport(0, 0, width, height);
}

void test_gl_clean_state(int width, int height) {
    glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TestPixel test_read_pixel(int x, int y) {
    TestPixel p;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}
