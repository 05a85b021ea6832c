// Framebuffer objects: sizes, resizing without GL work, drawing and the
// fatal reports.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>

#include "support/death.h"
#include "support/gl_context.h"
#include "util/fbo/fbo.h"
#include "util/fbo/picture_samples.h"
#include "util/fbo/picture_target.h"

namespace {

// Counts calls of the framebuffer-extension entry points by putting
// counting wrappers into GLEW's function pointers for as long as it lives.
struct FramebufferCallCounter {
    // Both statics exist because a lambda can become a plain function pointer only if it captures
    // nothing, so the wrappers reach the count and the saved pointers through static members.
    static int calls;
    // The default initialisers of these four members run before the constructor body, so they hold
    // GLEW's real pointers by the time the body overwrites them. A GL context with GLEW loaded
    // must therefore exist before a counter is made.
    PFNGLBINDFRAMEBUFFEREXTPROC bind = __glewBindFramebufferEXT;
    PFNGLGENRENDERBUFFERSEXTPROC gen = __glewGenRenderbuffersEXT;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC attach = __glewFramebufferTexture2DEXT;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC check = __glewCheckFramebufferStatusEXT;
    static FramebufferCallCounter* self;

    // Only one counter may live at a time. A second would save the wrappers as if they were the
    // real functions and take over `self`, so each wrapper would then call itself without end.
    FramebufferCallCounter() {
        self = this;
        calls = 0;
        __glewBindFramebufferEXT = [](GLenum t, GLuint n) { calls++; self->bind(t, n); };
        __glewGenRenderbuffersEXT = [](GLsizei c, GLuint* n) { calls++; self->gen(c, n); };
        __glewFramebufferTexture2DEXT = [](GLenum t, GLenum a, GLenum tt, GLuint n, GLint l) {
            calls++;
            self->attach(t, a, tt, n, l);
        };
        // Unlike the others, this wrapper has a result to hand back: the caller decides from the
        // status whether the framebuffer is complete.
        __glewCheckFramebufferStatusEXT = [](GLenum t) {
            calls++;
            return self->check(t);
        };
    }
    // Later GL work in the same process goes through these global pointers, and a wrapper left in
    // place would use `self` after the counter is gone.
    ~FramebufferCallCounter() {
        __glewBindFramebufferEXT = bind;
        __glewGenRenderbuffersEXT = gen;
        __glewFramebufferTexture2DEXT = attach;
        __glewCheckFramebufferStatusEXT = check;
    }
};
int FramebufferCallCounter::calls = 0;
FramebufferCallCounter* FramebufferCallCounter::self = nullptr;

// Pretends, while it lives, that the driver lacks non-power-of-two textures.
struct WithoutNonPowerOfTwo {
    // The flag is global to GLEW, so the driver's real answer is kept here and put back for the
    // code that runs afterwards.
    GLboolean saved = __GLEW_ARB_texture_non_power_of_two;
    WithoutNonPowerOfTwo() { __GLEW_ARB_texture_non_power_of_two = GL_FALSE; }
    ~WithoutNonPowerOfTwo() { __GLEW_ARB_texture_non_power_of_two = saved; }
};

// Asks GL itself for the size of mipmap level 0, so a test can tell the allocated texture from the
// numbers the Fbo keeps. It leaves the texture bound to GL_TEXTURE_2D.
void texture_size(GLuint name, int* w, int* h) {
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
}

}  // namespace

TEST(FboSize, PowerOfTwoFallback) {
    struct Case {
        int w, h;
        bool npot;
        int out_w, out_h;
    };
    // Without non-power-of-two textures these cases expect a square whose side is the largest
    // power of two strictly below the width: 1024 gives 512, while 1025 gives 1024, even with a
    // height of 10. With them, the requested size comes back unchanged.
    const Case cases[] = {
        {800, 600, false, 512, 512}, {1024, 768, false, 512, 512}, {1280, 1024, false, 1024, 1024},
        {1025, 10, false, 1024, 1024}, {800, 600, true, 800, 600},  {640, 600, true, 640, 600},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        fbo_target_size(c.w, c.h, c.npot, &w, &h);
        EXPECT_EQ(w, c.out_w) << c.w << "x" << c.h << " npot " << c.npot;
        EXPECT_EQ(h, c.out_h) << c.w << "x" << c.h << " npot " << c.npot;
    }
}

TEST(Fbo, ResizeToTheCurrentSizeMakesNoGlCall) {
    test_gl_context();
    Fbo fbo(512, 512);
    {
        // The inner block ends the counter's life early, which restores the real pointers before
        // the second counter below saves them.
        FramebufferCallCounter counter;
        fbo.resize(512, 512);
        EXPECT_EQ(FramebufferCallCounter::calls, 0);
        // A real change of size has to raise the count; otherwise the zero above could simply mean
        // that the wrappers are never reached.
        fbo.resize(300, 200);
        EXPECT_GT(FramebufferCallCounter::calls, 0);
    }
    EXPECT_EQ(fbo.width, 300);
    EXPECT_EQ(fbo.height, 200);
    int w, h;
    texture_size(fbo.color_textures[0].gl_name, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);

    // Without non-power-of-two textures, 800 x 600 and 1024 x 768 both give
    // 512 x 512, so the second request changes nothing.
    WithoutNonPowerOfTwo pot;
    // This goes from 300 x 200 to 512 x 512, a real change, so it is done before the next counter
    // starts.
    fbo.resize(800, 600);
    EXPECT_EQ(fbo.width, 512);
    EXPECT_EQ(fbo.height, 512);
    texture_size(fbo.color_textures[0].gl_name, &w, &h);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 512);
    // Locals are destroyed in reverse order, so this counter goes first, then the flag is
    // restored, and `fbo` is destroyed last with the real entry points back in place.
    FramebufferCallCounter counter;
    fbo.resize(1024, 768);
    EXPECT_EQ(FramebufferCallCounter::calls, 0);
    EXPECT_EQ(fbo.width, 512);
}

TEST(Fbo, DrawnContentIsSampledThroughTheColourTexture) {
    // The window is 128 x 128 and the target 64 x 32, so the viewport checks below can tell which
    // of the two is in force.
    test_gl_context(128, 128);
    Fbo fbo(64, 32);
    Texture& colour = fbo.color_textures[0];
    EXPECT_EQ(colour.internal_format, GL_RGBA8);
    EXPECT_TRUE(colour.mipmap);
    EXPECT_EQ(colour.wrap, GLenum(GL_CLAMP_TO_EDGE));

    // The test makes no glClear call while the target is bound, so the green sampled later has to
    // come from begin_drawing clearing with this colour.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    fbo.begin_drawing();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 32);
    // begin_drawing leaves its attribute push open for the caller to pop. The framebuffer binding
    // is not part of the attribute stack, so it needs the separate call that follows.
    glPopAttrib();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 128);  // restored by the caller's pop
    fbo.update_mipmaps();
    // Fixed-function drawing and the bindings after this point assume texture unit 0, so
    // update_mipmaps must not leave another unit active.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);

    // With the window cleared to black, green can only come from the quad, and the white colour
    // leaves the texels unchanged when they are modulated with it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    // Half of the 128-pixel window is 64 pixels, so (20, 20) lies on the quad and (100, 100)
    // outside it.
    colour.draw_quad(0.0f, 0.0f, 0.5f, 0.5f);
    TestPixel inside = test_read_pixel(20, 20);
    TestPixel outside = test_read_pixel(100, 100);
    EXPECT_EQ(inside.g, 255);
    EXPECT_EQ(inside.r, 0);
    EXPECT_EQ(outside.g, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));  // draw_quad restores the enables
}

TEST(FboStatus, MessagesNameTheStatus) {
    struct Case {
        GLenum status;
        const char* message;
    };
    // The last case fixes how an unknown status is printed: in hexadecimal without a prefix, so
    // 0x1234 ends in "1234" and not in its decimal value 4660.
    const Case cases[] = {
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, "FBO error: GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT,
         "FBO error: GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, "FBO error: GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, "FBO error: GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, "FBO error: GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, "FBO error: GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT"},
        {GL_FRAMEBUFFER_UNSUPPORTED_EXT, "FBO error: GL_FRAMEBUFFER_UNSUPPORTED_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, "FBO error: GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"},
        {0x1234, "FBO error: Unknown error 1234"},
    };
    for (const Case& c : cases) {
        char message[100];
        fbo_status_message(c.status, message, sizeof(message));
        EXPECT_STREQ(message, c.message);
    }
}

TEST(FboDeathTest, FatalReports) {
    // Each child opens its own window: a forked GL context is not usable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit is passed in as a number, so this case needs no GL context and does not depend on
    // the driver.
    EXPECT_FATAL(fbo_check_draw_buffers(2),
                 "GL_MAX_DRAW_BUFFERS is 2, which just ain't gonna cut it. You must have 3 for this ride.");
    // One call is enough to fail, because the constructor has already attached a depth buffer.
    EXPECT_FATAL(
        {
            test_gl_context();
            Fbo fbo(16, 16);
            fbo.add_depth_buffer();
        },
        "Depth buffer already present!");
    // Only the fatal report ends this loop. The expected text stops before the limit, so the case
    // does not depend on its value.
    EXPECT_FATAL(
        {
            test_gl_context();
            Fbo fbo(16, 16);
            while (true) fbo.add_color_attachment(GL_RGBA8);
        },
        "Tried to add more than ");
    // The constructor's own colour texture and these three make four. Adding them is accepted; the
    // limit of three is enforced only when drawing begins.
    EXPECT_FATAL(
        {
            test_gl_context();
            Fbo fbo(16, 16);
            fbo.add_color_attachment(GL_RGBA8);
            fbo.add_color_attachment(GL_RGBA8);
            fbo.add_color_attachment(GL_RGBA8);
            fbo.begin_drawing();
        },
        "Can only draw to 3 buffers at a time here");
}

// --- The show's picture: multisampled target and resolve.

TEST(PictureSamples, TheCountFollowsWhatTheDriverOffers) {
    // A request above the maximum is lowered to it, and a maximum of 1 counts as no multisampling
    // at all, giving 0. Asking for 0 yields no notice.
    const struct {
        int asked;
        bool has_targets;
        int max_samples;
        int samples;
        const char* notice;  // a part of the line, or "" for none
    } cases[] = {
        {0, true, 4, 0, ""},
        {4, true, 4, 4, ""},
        {2, true, 8, 2, ""},
        {8, true, 4, 4, "at most 4 samples per pixel; drawing with 4x instead of 8x"},
        {16, true, 8, 8, "drawing with 8x instead of 16x"},
        {4, false, 0, 0, "no multisampled render targets; drawing without anti-aliasing instead of 4x"},
        {4, true, 1, 0, "no multisampled render targets"},
    };
    for (const auto& c : cases) {
        const PictureSamples p = choose_picture_samples(c.asked, c.has_targets, c.max_samples);
        EXPECT_EQ(p.samples, c.samples) << c.asked << " " << c.max_samples;
        // An empty string is found in every string, so the cases without a notice need an exact
        // comparison instead of find().
        if (*c.notice == '\0') {
            EXPECT_EQ(p.notice, "") << c.asked << " " << c.max_samples;
        } else {
            EXPECT_NE(p.notice.find(c.notice), std::string::npos) << p.notice;
            EXPECT_EQ(p.notice.find('\n'), std::string::npos) << "one line: " << p.notice;
        }
    }
}

namespace {

const int PICTURE_SIDE = 64;

// A white triangle with long slanted edges on black, drawn into the show's
// picture with `samples` per pixel and resolved into the window; the
// window's red channel (grey levels).
std::vector<unsigned char> draw_triangle(int samples) {
    // Each call sets the target up again for its own sample count, so calls with different counts
    // can follow one another. The target stays set up on return, and the callers reset it with
    // picture_target_init(0).
    test_gl_context(PICTURE_SIDE, PICTURE_SIDE);
    picture_target_init(samples);
    picture_target_resize(PICTURE_SIDE, PICTURE_SIDE);
    picture_target_bind();
    glViewport(0, 0, PICTURE_SIDE, PICTURE_SIDE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With no shader, texturing, lighting or depth test, and with identity matrices, the vertices
    // are clip coordinates and the fill is pure white. Grey can then only arise at the edges.
    glUseProgramObjectARB(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_TRIANGLES);
    // One clip unit is 32 pixels here, so the edges measure about 58, 51 and 59 pixels. None is
    // horizontal or vertical, which gives partly covered pixels along all three.
    glVertex2f(-0.9f, -0.8f);
    glVertex2f(0.85f, -0.3f);
    glVertex2f(-0.2f, 0.9f);
    glEnd();
    picture_target_resolve();
    std::vector<unsigned char> grey(PICTURE_SIDE * PICTURE_SIDE);
    // Rows are packed without padding, so the vector's size stays right for any PICTURE_SIDE, not
    // just multiples of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, PICTURE_SIDE, PICTURE_SIDE, GL_RED, GL_UNSIGNED_BYTE, grey.data());
    return grey;
}

int between_black_and_white(const std::vector<unsigned char>& grey) {
    int n = 0;
    // With 4 samples, an edge pixel covered by one, two or three of them comes out near 64, 128 or
    // 191, well inside these limits, while small rounding near black or white is not counted.
    for (unsigned char v : grey) n += v > 16 && v < 240;
    return n;
}

}  // namespace

// Polygon edges drawn with 4 samples have pixels between the two colours
// along them; drawn into the window alone they have none. The window is
// single-sampled either way: the smoothing comes from the picture target.
TEST(PictureTarget, MultisampledPictureSmoothsPolygonEdges) {
    const int plain = between_black_and_white(draw_triangle(0));
    const int smooth = between_black_and_white(draw_triangle(4));
    EXPECT_EQ(plain, 0);
    EXPECT_GT(smooth, 60);  // the three edges are about 170 pixels long
    GLint window_samples = -1;
    // GL_SAMPLES describes the framebuffer that is bound, so the window has to be bound before it
    // is asked.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glGetIntegerv(GL_SAMPLES, &window_samples);
    EXPECT_EQ(window_samples, 0);
    picture_target_init(0);
}

// An effect that copies the picture into a texture gets the resolved
// picture (a copy straight from a multisampled framebuffer is an error),
// and drawing goes on into the picture afterwards.
TEST(PictureTarget, CopyToTextureReadsTheResolvedPicture) {
    const std::vector<unsigned char> window = draw_triangle(4);
    picture_target_bind();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, PICTURE_SIDE, PICTURE_SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // glGetError hands out one recorded error per call, so the loop empties them all and the check
    // after the copy concerns the copy alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    picture_target_copy_to_texture(texture, PICTURE_SIDE, PICTURE_SIDE);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The copy has to leave the picture's framebuffer bound, or later drawing would land
    // elsewhere. The check against 0 matters too: if the target had no framebuffer of its own, the
    // comparison would hold trivially for the window.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), picture_target.framebuffer);
    EXPECT_NE(picture_target.framebuffer, 0u);

    std::vector<unsigned char> copied(PICTURE_SIDE * PICTURE_SIDE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, copied.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    // Both arrays hold one red byte per pixel in GL's bottom-up row order, so they can be compared
    // byte for byte.
    EXPECT_EQ(copied, window);
    picture_target_init(0);
    picture_target_bind();
}
