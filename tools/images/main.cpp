// pluvos-make-images: draws the production's images.
//
//   pluvos-make-images logo BOLD_FONT OUT.png
//   pluvos-make-images asciichart MONO_FONT OUT.png
//
// Output depends only on the font files, so builds are reproducible.
#include <cstdio>
#include <cstring>

#include "images.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: pluvos-make-images logo|asciichart FONT OUT.png\n");
        return 2;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        fprintf(stderr, "pluvos-make-images: FreeType does not start\n");
        return 1;
    }
    FT_Face face = font_open(library, argv[2]);
    if (!strcmp(argv[1], "logo")) {
        png_write(argv[3], make_logo(face));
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
