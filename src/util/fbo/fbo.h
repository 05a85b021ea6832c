// Fbo: an off-screen render target. One OpenGL framebuffer object with a
// depth renderbuffer and colour textures that other code then samples.
//
// Ownership: the owner constructs it once and keeps it; the Fbo owns its
// colour textures (by value). Its GL objects live until `release` (the
// shared render target's until the process ends).
#pragma once

#include <GL/glew.h>

#include <vector>

#include "util/texture/texture.h"

// Colour attachments that begin_drawing can select at once.
enum { FBO_MAX_DRAW_TARGETS = 3 };

struct Fbo {
    int width = 0, height = 0;  // current size in pixels
    int max_draw_buffers = 0;   // the driver's GL_MAX_DRAW_BUFFERS
    GLuint gl_name = 0;         // the framebuffer object
    GLuint depth_buffer = 0;    // depth renderbuffer; 0 if none
    std::vector<Texture> color_textures;  // attachment i at GL_COLOR_ATTACHMENT0 + i

    // A framebuffer of the given size with a depth buffer and one GL_RGBA8
    // colour texture; fatal when the driver has fewer than 3 draw buffers
    // or the framebuffer is incomplete. Leaves framebuffer 0 bound.
    Fbo(int width, int height);

    void add_depth_buffer();
    void add_color_attachment(GLint internal_format);

    // New storage for every attachment. Without non-power-of-two texture
    // support the target becomes the square of fbo_target_size. The same
    // size as now makes no GL call at all.
    void resize(int width, int height);

    // Binds the framebuffer, pushes the viewport state, selects the colour
    // attachments as draw buffers, sets the viewport to the whole target
    // and clears it. The caller draws, pops the attribute state and binds
    // framebuffer 0.
    void begin_drawing();

    // Deletes the framebuffer, its depth buffer and its colour textures; the
    // Fbo is empty afterwards. Nothing deletes them implicitly.
    void release();

    // Regenerates the colour textures' mipmaps (on texture unit 0, which is
    // left active), after drawing and before sampling.
    void update_mipmaps();
};

// The size a requested target gets. With non-power-of-two textures it is
// the request; without, a square whose side is half the smallest power of
// two not below the requested width (1280 gives 1024, exactly 1024 gives
// 512, 800 gives 512).
void fbo_target_size(int width, int height, bool non_power_of_two, int* out_width, int* out_height);

// Fatal report for GL_MAX_DRAW_BUFFERS below FBO_MAX_DRAW_TARGETS.
void fbo_check_draw_buffers(int max_draw_buffers);

// The message for an incomplete framebuffer status, "FBO error: ...".
void fbo_status_message(GLenum status, char* out, int out_size);
