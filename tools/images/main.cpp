// pluvos-make-images: draws the production's images.
//
//   pluvos-make-images logo BOLD_FONT OUT.png
//   pluvos-make-images asciichart MONO_FONT OUT.png
//   pluvos-make-images icon BOLD_FONT SIZE OUT.png     (SIZE 16..1024 pixels)
//
// Output depends only on the font files, so builds are reproducible.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "images.h"

int main(int argc, char** argv) {
    const bool icon = argc >= 2 && !strcmp(argv[1], "icon");
    if (argc != (icon ? 5 : 4)) {
        fprintf(stderr,
                "usage: pluvos-make-images logo|asciichart FONT OUT.png\n"
                "       pluvos-make-images icon FONT SIZE OUT.png\n");
        return 2;
    }
    int icon_size = 0;
    if (icon) {
        char* end = nullptr;
        long v = strtol(argv[3], &end, 10);
        if (end == argv[3] || *end || v < 16 || v > 1024) {
            fprintf(stderr, "pluvos-make-images: icon size '%s' is not 16..1024\n", argv[3]);
            return 2;
        }
        icon_size = int(v);
    }
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        fprintf(stderr, "pluvos-make-images: FreeType does not start\n");
        return 1;
    }
    FT_Face face = font_open(library, argv[2]);
    if (!strcmp(argv[1], "logo")) {
        png_write(argv[3], make_logo(face));
    } else if (icon) {
        png_write(argv[4], make_icon(face, icon_size));
    } else if (!strcmp(argv[1], "asciichart")) {
        png_write(argv[3], make_ascii_chart(face));
    } else {
        fprintf(stderr, "pluvos-make-images: unknown image '%s'\n", argv[1]);
        return 2;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
