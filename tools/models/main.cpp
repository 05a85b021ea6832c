// pluvos-make-models: writes the production's COLLADA models and their
// textures into the demo's data/pluvos/ folder.
//
//   pluvos-make-models OUT_DIR FONT_DIR
//
// FONT_DIR holds the Liberation fonts the panel texts are set in. The
// output depends only on the fonts, so builds are reproducible.
#include <cstdio>
#include <string>

#include "models.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: pluvos-make-models OUT_DIR FONT_DIR\n");
        return 2;
    }
    MakerContext ctx;
    ctx.out_dir = std::string(argv[1]) + "/";
    const std::string fonts = std::string(argv[2]) + "/";
    FT_Library library;
    if (FT_Init_FreeType(&library)) maker_fail("FreeType does not start");
    ctx.sans_bold = font_open(library, (fonts + "LiberationSans-Bold.ttf").c_str());
    ctx.sans = font_open(library, (fonts + "LiberationSans-Regular.ttf").c_str());

    make_intro(ctx);
    make_pluvo_walk(ctx);
    make_bot_green_run(ctx);
    make_highbot_walk(ctx);
    make_smallbot_walk(ctx);
    make_businessparty(ctx);
    make_city(ctx);
    make_citycams(ctx);
    make_brainwaves(ctx);
    make_greetings(ctx);
    make_outro(ctx);
    make_portraits(ctx);

    FT_Done_Face(ctx.sans_bold);
    FT_Done_Face(ctx.sans);
    FT_Done_FreeType(library);
    return 0;
}
