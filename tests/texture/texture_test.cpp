// Textures: upload formats, filters, mipmaps, resizing and the fatal
// reports.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/death.h"
#include "support/gl_context.h"
#include "util/texture/texture.h"

namespace {

// Builds small textures by hand, passes them through create(), resize(), draw_quad() and
// release(), and compares the fields with what GL reports. Settings go into the fields before
// create(), which uploads the pixels and applies them. The two query helpers bind the texture they
// ask about and leave it bound, and some later GL calls in the tests rely on that binding. The
// fatal cases run in child processes through the death tests at the end.
GLint level_parameter(const Texture& t, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, t.gl_name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    return value;
}

GLint texture_parameter(const Texture& t, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, t.gl_name);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// A 2 x 2 image of one colour, as a loader delivers it.
Texture solid_image(int bits_per_pixel, const unsigned char* colour) {
    Texture t;
    int bytes = bits_per_pixel / 8;
    // The buffer passes to the texture: create() uploads it and leaves pixels null. At 24 bits it
    // holds 4 * 3 = 12 bytes, at 32 bits 16.
    t.pixels = static_cast<unsigned char*>(malloc(4 * bytes));
    // Copies only as many bytes as a texel has, so a four-byte colour also serves a 24-bit image,
    // its alpha unused.
    for (int i = 0; i < 4; i++) memcpy(t.pixels + i * bytes, colour, bytes);
    t.bits_per_pixel = bits_per_pixel;
    t.width = t.height = 2;
    t.pixel_format = bits_per_pixel == 24 ? GL_RGB : GL_RGBA;
    t.internal_format = bytes;
    return t;
}

}  // namespace

TEST(Texture, FreshFields) {
    Texture t;
    EXPECT_EQ(t.pixels, nullptr);
    // GL never hands out 0 as a texture name, so 0 stands for "not created".
    EXPECT_EQ(t.gl_name, 0u);
    EXPECT_EQ(t.wrap, GLenum(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(t.min_filter, GLenum(GL_LINEAR));
    EXPECT_EQ(t.mag_filter, GLenum(GL_LINEAR));
    EXPECT_FALSE(t.mipmap);
}

TEST(Texture, UploadKeepsComponentCountAndFreesPixels) {
    test_gl_context(64, 64);
    const unsigned char rgba[4] = {200, 100, 50, 128};
    Texture rgb = solid_image(24, rgba);
    Texture with_alpha = solid_image(32, rgba);
    ASSERT_TRUE(rgb.create());
    ASSERT_TRUE(with_alpha.create());
    EXPECT_EQ(rgb.pixels, nullptr);
    EXPECT_EQ(with_alpha.pixels, nullptr);
    EXPECT_EQ(level_parameter(rgb, GL_TEXTURE_ALPHA_SIZE), 0);
    EXPECT_GT(level_parameter(with_alpha, GL_TEXTURE_ALPHA_SIZE), 0);

    // Drawn over the window, the colour comes through unchanged.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // White leaves the texels as they are when the texture is modulated by the current colour; any
    // other colour would scale the values read back.
    glColor4f(1, 1, 1, 1);
    rgb.draw_quad(0, 0, 1, 1);
    // The middle of the 64 x 64 window. All four texels are equal, so linear filtering cannot
    // shift the colour either.
    TestPixel p = test_read_pixel(32, 32);
    EXPECT_EQ(p.r, 200);
    EXPECT_EQ(p.g, 100);
    EXPECT_EQ(p.b, 50);
    rgb.release();
    with_alpha.release();
    EXPECT_EQ(rgb.gl_name, 0u);
}

TEST(Texture, FilteringFollowsMipmapSwitch) {
    test_gl_context(64, 64);
    const unsigned char colour[4] = {1, 2, 3, 4};
    Texture plain = solid_image(32, colour);
    plain.min_filter = GL_NEAREST;
    plain.mag_filter = GL_NEAREST;
    plain.wrap = GL_REPEAT;
    ASSERT_TRUE(plain.create());
    EXPECT_EQ(texture_parameter(plain, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(plain, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(texture_parameter(plain, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texture_parameter(plain, GL_TEXTURE_WRAP_T), GL_REPEAT);

    // A 2x2 picture of two colours: its 1x1 level is their mean.
    Texture mipmapped = solid_image(32, colour);
    const unsigned char other[4] = {0, 0, 255, 255};
    // Replaces texels 1 and 2 (bytes 4 to 11) while 0 and 3 keep the first colour, so each colour
    // fills half the picture.
    memcpy(mipmapped.pixels + 4, other, 4);
    memcpy(mipmapped.pixels + 8, other, 4);
    mipmapped.mipmap = true;
    ASSERT_TRUE(mipmapped.create());
    // The filter field was left at its GL_LINEAR default; the mipmap switch is what turns it into
    // the trilinear one.
    EXPECT_EQ(texture_parameter(mipmapped, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(texture_parameter(mipmapped, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    GLfloat largest = 0, anisotropy = 0;
    // The maximum depends on the driver, so it is queried. The next call reads the texture that
    // texture_parameter() has just left bound.
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_EQ(anisotropy, largest);
    // The smaller levels were made: the 1 x 1 level holds the mean of the four.
    GLint top = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &top);
    EXPECT_EQ(top, 1);
    unsigned char mean[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, mean);
    // The + 1 rounds halves up: the channels are (1 + 0 + 1) / 2 = 1, (2 + 0 + 1) / 2 = 1, (3 +
    // 255 + 1) / 2 = 129 and (4 + 255 + 1) / 2 = 130.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(mean[c], (colour[c] + other[c] + 1) / 2) << "channel " << c;
    plain.release();
    mipmapped.release();
}

// A pass may sample a texture trilinearly for one draw and give it back its
// own anisotropy after; a texture without anisotropy is left alone.
TEST(Texture, AnisotropyCanBeSwitchedOffForADrawAndBack) {
    test_gl_context(64, 64);
    const unsigned char colour[4] = {1, 2, 3, 4};
    Texture mipmapped = solid_image(32, colour);
    mipmapped.mipmap = true;
    ASSERT_TRUE(mipmapped.create());
    GLfloat largest = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    EXPECT_EQ(mipmapped.anisotropy, largest);
    auto anisotropy = [](const Texture& t) {
        GLfloat value = 0;
        glBindTexture(GL_TEXTURE_2D, t.gl_name);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        return value;
    };
    mipmapped.sample_anisotropic(false);
    EXPECT_EQ(anisotropy(mipmapped), largest > 1 ? 1.0f : largest);
    mipmapped.sample_anisotropic(true);
    EXPECT_EQ(anisotropy(mipmapped), largest);

    Texture plain = solid_image(32, colour);
    ASSERT_TRUE(plain.create());
    EXPECT_EQ(plain.anisotropy, 1.0f);
    // Binding the other texture first makes a stray bind by plain visible in the query below.
    glBindTexture(GL_TEXTURE_2D, mipmapped.gl_name);
    plain.sample_anisotropic(false);  // binds nothing, changes nothing
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), mipmapped.gl_name);
    // This has to follow the binding query, because the lambda itself binds plain.
    EXPECT_EQ(anisotropy(plain), 1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    plain.release();
    mipmapped.release();
}

TEST(Texture, RenderTargetResizeKeepsFormatsAndFilters) {
    test_gl_context(64, 64);
    Texture t;
    t.internal_format = GL_RGBA8;
    t.pixel_format = GL_RGBA;
    t.min_filter = GL_NEAREST;
    t.mag_filter = GL_NEAREST;
    t.width = 32;
    t.height = 16;
    ASSERT_TRUE(t.create());
    t.resize(40, 24);
    EXPECT_NE(t.gl_name, 0u);
    // Both sizes are read back from GL rather than from the fields, which shows that the storage
    // itself was made anew at 40 x 24.
    EXPECT_EQ(level_parameter(t, GL_TEXTURE_WIDTH), 40);
    EXPECT_EQ(level_parameter(t, GL_TEXTURE_HEIGHT), 24);
    EXPECT_EQ(level_parameter(t, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(texture_parameter(t, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    t.release();
}

TEST(Texture, OpaqueWhenNoTexelHasAlphaBelowOne) {
    test_gl_context(64, 64);
    struct Case {
        const char* name;
        int bits_per_pixel;
        unsigned char alpha;       // of the image's texels (ignored at 24 bits)
        unsigned char last_alpha;  // of its last texel
        bool opaque;
    };
    const Case cases[] = {
        {"RGB image", 24, 0, 0, true},
        {"RGBA image, alpha 255 everywhere", 32, 255, 255, true},
        {"RGBA image, one texel at 254", 32, 255, 254, false},
        {"RGBA image, alpha 128", 32, 128, 128, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned char colour[4] = {10, 20, 30, c.alpha};
        Texture t = solid_image(c.bits_per_pixel, colour);
        // Byte 15 is the alpha of the fourth texel: 3 * 4 + 3. A 24-bit image has only 12 bytes,
        // so the write must stay behind this check.
        if (c.bits_per_pixel == 32) t.pixels[15] = c.last_alpha;
        ASSERT_TRUE(t.create());
        EXPECT_EQ(t.opaque, c.opaque);
        t.release();
    }
    // A render target's texels are drawn later: opaque only without alpha.
    for (GLint format : {GL_RGBA8, GL_RGB8}) {
        Texture target;
        target.internal_format = format;
        target.pixel_format = format == GL_RGB8 ? GL_RGB : GL_RGBA;
        target.width = target.height = 8;
        ASSERT_TRUE(target.create());
        // With no pixels to scan, the answer comes from the format alone.
        EXPECT_EQ(target.opaque, format == GL_RGB8);
        target.release();
    }
}

TEST(Texture, AtiVendorTest) {
    EXPECT_TRUE(texture_vendor_is_ati("ATI Technologies Inc."));
    EXPECT_TRUE(texture_vendor_is_ati("Something ati corp"));
    // "Corporation" contains the letters "ati", so a plain search that ignores case would wrongly
    // match here. The bracketed name below must not match either.
    EXPECT_FALSE(texture_vendor_is_ati("NVIDIA Corporation"));
    EXPECT_FALSE(texture_vendor_is_ati("Mesa"));
    EXPECT_FALSE(texture_vendor_is_ati("Advanced Micro Devices, Inc. [ATI]"));
    EXPECT_FALSE(texture_vendor_is_ati(nullptr));
}

namespace {

void create_twice() {
    test_gl_context();
    const unsigned char colour[4] = {0, 0, 0, 0};
    Texture t = solid_image(32, colour);
    t.create();
    // The first call gave the texture a GL name; this one must end the process.
    t.create();
}

void resize_loaded_image() {
    const unsigned char colour[4] = {0, 0, 0, 0};
    Texture t = solid_image(32, colour);
    // The image was never created, so its GL name is 0 as well. The expected message is the one
    // about image data, so that check has to come before the one for an uninitialized texture. No
    // GL context is made for this case.
    t.resize(8, 8);
}

}  // namespace

TEST(TextureDeathTest, FatalReports) {
    // Each child opens its own window: a forked GL context is not usable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_FATAL(
        {
            test_gl_context();
            Texture t;
            t.internal_format = 12345;
            t.pixel_format = GL_RGBA;
            t.width = t.height = 4;
            t.create();
        },
        "Unrecognized texture format 12345!");
    EXPECT_FATAL(create_twice(), "Attempt to create an already initialized texture!");
    EXPECT_FATAL(resize_loaded_image(), "Attempted to resize a texture with current imageData");
    // Neither pixels nor a GL name: this reaches the second of the two resize reports.
    EXPECT_FATAL(
        {
            Texture t;
            t.resize(8, 8);
        },
        "Attempted to resize a texture that is not initialized!");
}
