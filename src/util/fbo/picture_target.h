// The show's picture: the multisampled render target every frame is drawn
// into when anti-aliasing is on, resolved into the window's back buffer
// before anything reads the picture (the swap, shots, the capture's
// read-back, effects that copy the picture into a texture).
//
// Multisampling through the window's own visual smooths nothing on some
// drivers (llvmpipe draws a polygon's edges with one sample there), while a
// multisampled framebuffer object does on every driver that has one; so the
// window is single-sampled and the samples live here.
//
// Without anti-aliasing (samples 0) there is no target: "the picture" is
// the window's back buffer itself and every function below costs a bind at
// most. Code that drew into a framebuffer object of its own returns to the
// picture with picture_target_bind, never by binding framebuffer 0.
//
// Ownership: one process-wide instance, made by picture_target_init after
// the window opens; its GL objects are replaced on resize and live until
// the process ends.
#pragma once

#include <GL/glew.h>

struct PictureTarget {
    int samples = 0;               // per pixel; 0: draw straight into the window
    int width = 0, height = 0;     // pixels, the window's size
    GLuint framebuffer = 0;        // the multisampled framebuffer; 0 without
    GLuint color_buffer = 0;       // RGBA8 renderbuffer
    GLuint depth_stencil_buffer = 0;  // DEPTH24_STENCIL8 renderbuffer
    bool drawn_samples_reported = false;  // the driver's own count was checked once
};

extern PictureTarget picture_target;

// Chooses the sample count for `asked_samples` (the setup's count, 0 for
// none) from what the driver offers, printing one line when it cannot draw
// what was asked. Needs a current GL context. A second call starts over
// (the storage is made again by the next resize).
void picture_target_init(int asked_samples);

// Storage for a window of width x height. The same size as now does nothing.
void picture_target_resize(int width, int height);

// Binds the picture for drawing and reading: the multisampled framebuffer,
// or the window's back buffer without anti-aliasing.
void picture_target_bind();

// Resolves the whole picture into the window's back buffer and leaves the
// window bound for drawing and reading (what the swap, the overlay and
// glReadPixels then see).
void picture_target_resolve();

// Copies the lower left width x height pixels of the picture into level 0
// of the 2D texture `texture` (at its origin), through a resolve when the
// picture is multisampled; the picture stays bound for drawing.
void picture_target_copy_to_texture(GLuint texture, int width, int height);

// Binds the window's back buffer for drawing and reading, for what is drawn
// outside the show (the loading screen).
void picture_target_bind_window();
