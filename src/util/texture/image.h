// Decoded images: what the image loaders deliver and textures upload.
//
// Everything here is free of OpenGL: the decoders turn the bytes of an open
// stream into pixels, so they can be tested and used by tools without a
// window. A decoder that fails has already shown its message box (or, where
// the format's loader stays silent, none) and returns false; such boxes are
// warnings that do not end the program.
#pragma once

#include <cstdio>

// Pixels with 8-bit channels, red first, rows bottom row first (the order
// OpenGL expects). `pixels` is malloc'd and owned by whoever holds the Image;
// release it with image_free.
struct Image {
    unsigned char* pixels = nullptr;
    int bits_per_pixel = 0;  // 24 (RGB) or 32 (RGBA)
    unsigned width = 0, height = 0;
};

void image_free(Image* image);

// Shows a loader's warning box (OK button, error icon). The program goes on.
void image_message(const char* caption, const char* text);

// The box every loader shows for a zero width or height or an unsupported
// pixel size: "Invalid texture information", captioned with the loader's
// source location.
void image_invalid_information(const char* file, int line);
#define IMAGE_INVALID_INFORMATION() image_invalid_information(__FILE__, __LINE__)

// Bytes left in the stream from its current position (the position is kept),
// or -1 when the stream cannot tell. Loaders compare it with what a header
// promises before they take memory for the pixels, so a few header bytes
// cannot ask for gigabytes.
long image_stream_remaining(FILE* fp);

// Chooses the loader by the path's ending and loads the file through the
// data access layer (open_file). Endings, compared case-insensitively:
// ".tga", ".png", ".jpg", ".jpeg", ".bmp". Any other ending shows the
// "Unsupported image format!" box naming the path's last four characters.
// On false `image` is empty.
bool image_load(const char* path, Image* image);
