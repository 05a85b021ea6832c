// Framebuffer objects through the framebuffer-object extension.
#include "util/fbo/fbo.h"

#include <cstdio>

#include "util/fbo/picture_target.h"
#include "util/util/fatal.h"

namespace {

// Fatal unless the bound framebuffer is complete; then binds the show's
// picture again.
void check_complete() {
    GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        // The longest listed message takes 59 characters, so none is cut off.
        char message[100];
        fbo_status_message(status, message, sizeof(message));
        FATAL("%s", message);
    }
    picture_target_bind();
}

}  // namespace

// Without support for other sizes the target is a square power of two derived from the width
// alone: 1280 by 720 becomes 1024 by 1024.
void fbo_target_size(int width, int height, bool non_power_of_two, int* out_width, int* out_height) {
    if (non_power_of_two) {
        *out_width = width;
        *out_height = height;
        return;
    }
    int p = 2;
    while (p < width) p *= 2;
    *out_width = *out_height = p / 2;
}

// Checked once per object on construction, so begin_drawing can rely on the context accepting
// FBO_MAX_DRAW_TARGETS buffers.
void fbo_check_draw_buffers(int max_draw_buffers) {
    if (max_draw_buffers < FBO_MAX_DRAW_TARGETS)
        FATAL("GL_MAX_DRAW_BUFFERS is %i, which just ain't gonna cut it. You must have %i for this ride.",
              max_draw_buffers, int(FBO_MAX_DRAW_TARGETS));
}

void fbo_status_message(GLenum status, char* out, int out_size) {
    // Stays null for a status not listed below, which is then reported as a hexadecimal number.
    const char* name = nullptr;
    switch (status) {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT: name = "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
            name = "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT: name = "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT: name = "GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT: name = "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT: name = "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT"; break;
        case GL_FRAMEBUFFER_UNSUPPORTED_EXT: name = "GL_FRAMEBUFFER_UNSUPPORTED_EXT"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: name = "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"; break;
    }
    if (name)
        snprintf(out, out_size, "FBO error: %s", name);
    else
        snprintf(out, out_size, "FBO error: Unknown error %x", status);
}

// Needs a current GL context. The limit is queried first because add_color_attachment compares
// against it, and the framebuffer is bound before the two add calls because they attach to
// whichever one is bound. The size is used as given; only resize passes it through
// fbo_target_size.
Fbo::Fbo(int w, int h) : width(w), height(h) {
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &max_draw_buffers);
    fbo_check_draw_buffers(max_draw_buffers);
    glGenFramebuffersEXT(1, &gl_name);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gl_name);
    add_depth_buffer();
    add_color_attachment(GL_RGBA8);
    check_complete();
}

void Fbo::add_depth_buffer() {
    // Overwriting a nonzero name would lose the only handle to the old renderbuffer.
    if (depth_buffer != 0) FATAL("Depth buffer already present!");
    glGenRenderbuffersEXT(1, &depth_buffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth_buffer);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth_buffer);
}

void Fbo::add_color_attachment(GLint internal_format) {
    // The number of textures so far is also the index of the new attachment point, so
    // color_textures[i] is always attached at GL_COLOR_ATTACHMENT0_EXT + i; resize depends on
    // this.
    int count = int(color_textures.size());
    if (count >= max_draw_buffers)
        FATAL("Tried to add more than %i color attachments, and GL_MAX_DRAW_BUFFERS is %i", count,
              max_draw_buffers);
    Texture t;
    t.internal_format = internal_format;
    t.pixel_format = GL_RGBA;
    t.bits_per_pixel = 32;
    t.wrap = GL_CLAMP_TO_EDGE;
    t.mipmap = true;
    t.min_filter = GL_LINEAR;
    t.mag_filter = GL_LINEAR;
    // Same size as the depth buffer: the EXT extension treats attachments of differing sizes as
    // incomplete.
    t.width = unsigned(width);
    t.height = unsigned(height);
    t.create();
    color_textures.push_back(t);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + count, GL_TEXTURE_2D, t.gl_name, 0);
}

void Fbo::resize(int w, int h) {
    // Adjusts the request before comparing, so that without non-power-of-two support a change from
    // 1280 to 1300 wide is no change at all (both give 1024) and leaves the binding alone.
    fbo_target_size(w, h, GLEW_ARB_texture_non_power_of_two, &w, &h);
    if (w == width && h == height) return;

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gl_name);
    // Set before anything is rebuilt, because add_depth_buffer takes its storage size from these
    // members.
    width = w;
    height = h;
    if (depth_buffer != 0) {
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
        glDeleteRenderbuffersEXT(1, &depth_buffer);
        // Must be zero again here, or add_depth_buffer would stop with its fatal error.
        depth_buffer = 0;
        add_depth_buffer();
    }
    for (size_t i = 0; i < color_textures.size(); i++) {
        GLenum attachment = GL_COLOR_ATTACHMENT0_EXT + GLenum(i);
        // Detached while its storage changes, then attached again by the name read after the
        // resize, so a new texture name would be picked up.
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, 0, 0);
        color_textures[i].resize(unsigned(width), unsigned(height));
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, color_textures[i].gl_name, 0);
    }
    // Only checked at the end, since the attachments have mixed sizes halfway through. This also
    // leaves the show's picture bound, not this framebuffer.
    check_complete();
}

// Names are zeroed and the list emptied as they are freed, so a second call does nothing. The GL
// context must still be current.
void Fbo::release() {
    for (Texture& texture : color_textures) texture.release();
    color_textures.clear();
    if (depth_buffer != 0) glDeleteRenderbuffersEXT(1, &depth_buffer);
    depth_buffer = 0;
    if (gl_name != 0) glDeleteFramebuffersEXT(1, &gl_name);
    gl_name = 0;
}

void Fbo::begin_drawing() {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gl_name);
    // Saves the caller's viewport before it is changed below. Nothing here pops it, so each call
    // leaves one entry on GL's attribute stack.
    glPushAttrib(GL_VIEWPORT_BIT);
    // Keeps glDrawBuffers from reading past the end of the fixed array below.
    if (color_textures.size() > FBO_MAX_DRAW_TARGETS)
        FATAL("Can only draw to %i buffers at a time here", int(FBO_MAX_DRAW_TARGETS));
    const GLenum buffers[FBO_MAX_DRAW_TARGETS] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                                  GL_COLOR_ATTACHMENT2_EXT};
    glDrawBuffers(GLsizei(color_textures.size()), buffers);
    glViewport(0, 0, width, height);
    // Has to follow glDrawBuffers, since a colour clear reaches only the selected draw buffers.
    // Earlier contents of the attachments are lost, so each call starts a new picture.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
}

// Drawing writes only level 0, the level that is attached, so the smaller levels stay out of date
// until this runs after the drawing.
void Fbo::update_mipmaps() {
    for (Texture& t : color_textures) {
        t.bind(0);
        glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
}
