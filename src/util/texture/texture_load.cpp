// Texture::load: an image file into a texture.
#include <cstdlib>

#include "util/texture/image.h"
#include "util/texture/texture.h"
#include "util/texture/texture_reload.h"

// Decodes an image file, hands its pixels to the texture, uploads them through create and lists
// the texture for reloading.
bool Texture::load(const char* path, bool use_mipmap, GLenum min, bool repeat, GLenum mag) {
    wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    mipmap = use_mipmap;
    min_filter = min;
    mag_filter = mag;

    Image image;
    if (!image_load(path, &image)) return false;
    free(pixels);
    pixels = image.pixels;  // the texture owns them now
    bits_per_pixel = image.bits_per_pixel;
    width = image.width;
    height = image.height;
    pixel_format = bits_per_pixel == 24 ? GL_RGB : GL_RGBA;
    // Gives 3 or 4, the component counts create accepts.
    internal_format = bits_per_pixel / 8;
    if (!create()) return false;
    // Listed last, so a failed load adds no entry.
    texture_list_add(this, path);
    return true;
}
