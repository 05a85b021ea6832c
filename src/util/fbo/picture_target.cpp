// The multisampled picture target and its resolve into the window.
#include "util/fbo/picture_target.h"

#include <cstdio>

#include "util/fbo/fbo.h"
#include "util/fbo/picture_samples.h"
#include "util/util/fatal.h"

// Keeps one multisampled framebuffer and moves its pixels to the window by blitting. Init settles
// the sample count and drops old storage, resize builds the storage, and bind, resolve and copy
// then branch on the framebuffer name, where 0 means the window's back buffer is the picture. Init
// has to run before resize, because a count of 0 makes resize return at once.
PictureTarget picture_target;

namespace {

// Zero names are skipped and all three end at 0, so a repeated call does nothing and
// picture_target_bind falls back to the window. Samples and size stay as they are for the caller
// to change.
void delete_storage(PictureTarget* t) {
    if (t->framebuffer) glDeleteFramebuffersEXT(1, &t->framebuffer);
    if (t->color_buffer) glDeleteRenderbuffersEXT(1, &t->color_buffer);
    if (t->depth_stencil_buffer) glDeleteRenderbuffersEXT(1, &t->depth_stencil_buffer);
    t->framebuffer = t->color_buffer = t->depth_stencil_buffer = 0;
}

GLuint make_renderbuffer(int samples, GLenum format, int width, int height) {
    GLuint name = 0;
    glGenRenderbuffersEXT(1, &name);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
    glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, format, width, height);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return name;
}

// The window as both framebuffers, its back buffer as draw and read buffer.
void bind_window() {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

// Blits the lower left width x height pixels of the picture into the
// window's back buffer; leaves the picture bound for reading and the
// window for drawing.
void resolve_region(int width, int height) {
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, picture_target.framebuffer);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    glDrawBuffer(GL_BACK);
    // The blit obeys the scissor test: the resolve is of the whole region.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    // Both rectangles have the same size because GL does not allow scaling in a blit from a
    // multisampled source to a single-sampled target.
    glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace

void picture_target_init(int asked_samples) {
    const bool has_targets = GLEW_EXT_framebuffer_multisample && GLEW_EXT_framebuffer_blit &&
                             GLEW_EXT_packed_depth_stencil;
    GLint max_samples = 0;
    if (has_targets) glGetIntegerv(GL_MAX_SAMPLES_EXT, &max_samples);
    const PictureSamples choice = choose_picture_samples(asked_samples, has_targets, max_samples);
    if (!choice.notice.empty()) {
        printf("%s\n", choice.notice.c_str());
        fflush(stdout);
    }
    // Deletion comes before the reset: a fresh PictureTarget has zero names, and the old GL
    // objects could then no longer be deleted. The reset also zeroes the size, so the next resize
    // is not skipped as unchanged.
    delete_storage(&picture_target);
    picture_target = PictureTarget();
    picture_target.samples = choice.samples;
}

void picture_target_resize(int width, int height) {
    PictureTarget& t = picture_target;
    if (t.samples == 0 || (width == t.width && height == t.height)) return;
    delete_storage(&t);
    // The size is recorded before the test for an empty window, so a minimised 0 x 0 window holds
    // no storage and the next real size differs and builds it again.
    t.width = width;
    t.height = height;
    if (width <= 0 || height <= 0) return;
    // Both renderbuffers take the same sample count, since a framebuffer with differing counts
    // among its renderbuffers is incomplete.
    t.color_buffer = make_renderbuffer(t.samples, GL_RGBA8, width, height);
    t.depth_stencil_buffer = make_renderbuffer(t.samples, GL_DEPTH24_STENCIL8_EXT, width, height);
    glGenFramebuffersEXT(1, &t.framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.framebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                 t.color_buffer);
    // One packed renderbuffer serves both the depth and the stencil attachment.
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 t.depth_stencil_buffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 t.depth_stencil_buffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        // The driver refused this sample count after all: the show goes on
        // drawing into the window.
        char message[100];
        fbo_status_message(status, message, sizeof(message));
        printf("Anti-aliasing: the OpenGL driver refused a %dx multisampled picture of %dx%d (%s); "
               "drawing without anti-aliasing\n",
               t.samples, width, height, message);
        fflush(stdout);
        // With the names and the count at 0, later resizes return early and the bind below selects
        // the window, until init runs again.
        delete_storage(&t);
        t.samples = 0;
    } else if (!t.drawn_samples_reported) {
        // A driver may round the count up (llvmpipe draws 2x with 4).
        GLint drawn = 0;
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, t.color_buffer);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &drawn);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        if (drawn != t.samples) {
            printf("Anti-aliasing: the OpenGL driver draws %dx with %d samples per pixel\n", t.samples, drawn);
            fflush(stdout);
        }
        // Set even when the counts agree, so later resizes skip the query; init clears it.
        t.drawn_samples_reported = true;
    }
    picture_target_bind();
}

void picture_target_bind() {
    if (picture_target.framebuffer == 0) {
        bind_window();
        return;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, picture_target.framebuffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
}

void picture_target_resolve() {
    if (picture_target.framebuffer != 0) resolve_region(picture_target.width, picture_target.height);
    // resolve_region leaves the multisampled picture bound for reading, so the window is bound
    // again for both uses.
    bind_window();
}

void picture_target_copy_to_texture(GLuint texture, int width, int height) {
    // glCopyTexSubImage2D cannot read a multisampled framebuffer, so the region goes through the
    // window's back buffer, overwriting what was there. Without a target the copy reads the read
    // buffer bound at the call. The texture's level 0 must already have storage of at least width
    // x height.
    if (picture_target.framebuffer != 0) {
        resolve_region(width, height);
        bind_window();
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
    picture_target_bind();
}

void picture_target_bind_window() { bind_window(); }
