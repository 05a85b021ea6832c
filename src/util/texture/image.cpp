// Decoded images: ownership and the loaders' shared warning boxes.
#include "util/texture/image.h"

#include <cstdlib>

#include "platform/message_box.h"

// Releases decoded pixels, shows the loaders' warning boxes and measures how much of a stream is
// left.
void image_free(Image* image) {
    // Resetting the struct after the free makes a second call harmless, since free accepts null.
    free(image->pixels);
    *image = Image();
}

void image_message(const char* caption, const char* text) {
    platform_message_box(caption, text, MESSAGE_BOX_OK, MESSAGE_ICON_ERROR);
}

void image_invalid_information(const char* file, int line) {
    char caption[256];
    snprintf(caption, sizeof(caption), "ERROR at %s:%i", file, line);
    image_message(caption, "Invalid texture information");
}

long image_stream_remaining(FILE* fp) {
    long here = ftell(fp);
    if (here < 0 || fseek(fp, 0, SEEK_END) != 0) return -1;
    // Standing at 18 in a 100-byte file gives 82.
    long end = ftell(fp);
    if (fseek(fp, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}
