// Texture creation, resizing, binding and drawing.
#include "util/texture/texture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/texture/image_reduce.h"
#include "util/texture/texture_reload.h"
#include "util/util/fatal.h"

namespace {

// The internal formats the upload accepts: component counts and the sized
// and unsized colour formats.
bool supported_internal_format(GLint format) {
    switch (format) {
        case 3: case 4: case GL_RGB: case GL_RGBA: case GL_RGB8: case GL_RGBA8:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool texture_vendor_is_ati(const char* vendor) {
    std::string lower = vendor ? vendor : "";
    for (char& c : lower) c = char(tolower((unsigned char)c));
    return lower.find("ati ") != std::string::npos;
}

bool Texture::create() {
    if (gl_name != 0) FATAL("Attempt to create an already initialized texture!");
    if (!supported_internal_format(internal_format)) FATAL("Unrecognized texture format %i!", internal_format);

    glGenTextures(1, &gl_name);
    glBindTexture(GL_TEXTURE_2D, gl_name);
    if (mipmap) {
        if (GLEW_EXT_texture_filter_anisotropic) {
            GLfloat largest = 1.0f;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, largest);
            anisotropy = largest;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

    upload_level(0, static_cast<int>(width), static_cast<int>(height), pixels);
    opaque = texels_are_opaque();

    bool ati = texture_vendor_is_ati(reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    if (!mipmap) {
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    } else if (ati) {
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    } else if (pixels) {
        // The smaller levels are averaged here from the image in memory: a
        // software renderer makes them by drawing each level, which first
        // compiles a program for it and costs the start-up a good part of
        // a second over the production's images.
        upload_smaller_levels();
    } else {
        // No picture yet (a render target): the levels get storage only, as
        // generating them from undefined texels would give; whoever draws
        // into level 0 makes the levels from it.
        for (GLint n = 1, w = static_cast<GLint>(width), h = static_cast<GLint>(height); w > 1 || h > 1; ++n) {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            upload_level(n, w, h, nullptr);
        }
    }

    free(pixels);
    pixels = nullptr;
    return true;
}

void Texture::upload_level(GLint level, int w, int h, const unsigned char* data) const {
    // Rows are tightly packed (24-bit rows need not be 4-byte aligned); the
    // caller's unpacking state is kept.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (data != nullptr && pixel_format == GL_RGB) {
        // Given as RGBA (opaque), the texels go into the driver's store as
        // they are; RGB has to be converted there, which a software
        // renderer does by drawing, and that compiles a program first.
        std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
            rgba[4 * i] = data[3 * i];
            rgba[4 * i + 1] = data[3 * i + 1];
            rgba[4 * i + 2] = data[3 * i + 2];
            rgba[4 * i + 3] = 255;
        }
        glTexImage2D(GL_TEXTURE_2D, level, internal_format, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, level, internal_format, w, h, 0, pixel_format, GL_UNSIGNED_BYTE, data);
    }
    glPopClientAttrib();
}

bool Texture::texels_are_opaque() const {
    // A store without alpha samples as alpha 1 whatever was given.
    if (internal_format == 3 || internal_format == GL_RGB || internal_format == GL_RGB8) return true;
    if (pixels == nullptr) return false;
    if (pixel_format == GL_RGB) return true;
    if (pixel_format != GL_RGBA) return false;
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i)
        if (pixels[4 * i + 3] != 255) return false;
    return true;
}

void Texture::upload_smaller_levels() const {
    const int channels = pixel_format == GL_RGBA ? 4 : 3;
    int w = static_cast<int>(width), h = static_cast<int>(height);
    std::vector<unsigned char> level(pixels, pixels + static_cast<size_t>(w) * h * channels), next;
    for (GLint n = 1; w > 1 || h > 1; ++n) {
        const int next_w = std::max(1, w / 2), next_h = std::max(1, h / 2);
        next.resize(static_cast<size_t>(next_w) * next_h * channels);
        image_half_for_mipmap(level.data(), w, h, channels, next.data());
        upload_level(n, next_w, next_h, next.data());
        level.swap(next);
        w = next_w;
        h = next_h;
    }
}

void Texture::resize(unsigned new_width, unsigned new_height) {
    if (pixels) FATAL("Attempted to resize a texture with current imageData");
    if (gl_name == 0) FATAL("Attempted to resize a texture that is not initialized!");
    glDeleteTextures(1, &gl_name);
    gl_name = 0;
    width = new_width;
    height = new_height;
    create();
}

void Texture::bind(int unit) const {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, gl_name);
}

void Texture::sample_anisotropic(bool on) const {
    if (anisotropy <= 1 || gl_name == 0) return;
    glBindTexture(GL_TEXTURE_2D, gl_name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, on ? anisotropy : 1.0f);
}

Texture::~Texture() { texture_list_remove(this); }

void Texture::release() {
    texture_list_remove(this);
    if (gl_name != 0) glDeleteTextures(1, &gl_name);
    gl_name = 0;
}

void Texture::draw_quad(float x, float y, float w, float h) const {
    glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    bind(0);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(1, 0);
    glVertex2f(x + w, y);
    glTexCoord2f(1, 1);
    glVertex2f(x + w, y + h);
    glTexCoord2f(0, 1);
    glVertex2f(x, y + h);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
