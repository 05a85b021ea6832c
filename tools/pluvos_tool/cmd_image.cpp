// pluvos-tool image FILE [x,y ...]: the size and bits per pixel of an image
// file, then the RGBA value at each given point (x from the left, y = 0 at
// the top row). The file is read from disk (loose mode) with the program's
// own loaders; no window is needed.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/pluvos_tool/commands.h"
#include "util/data/datafile.h"
#include "util/texture/image.h"

namespace {

struct Point {
    long x, y;
};

bool parse_point(const char* text, Point* p) {
    char* end;
    p->x = strtol(text, &end, 10);
    if (end == text || *end != ',') return false;
    const char* second = end + 1;
    p->y = strtol(second, &end, 10);
    return end != second && *end == '\0';
}

}  // namespace

int tool_image(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: pluvos-tool image FILE [x,y ...]\n");
        return 2;
    }
    std::vector<Point> points;
    for (int i = 2; i < argc; i++) {
        Point p;
        if (!parse_point(argv[i], &p)) {
            fprintf(stderr, "pluvos-tool image: malformed point '%s' (expected x,y)\n", argv[i]);
            return 2;
        }
        points.push_back(p);
    }

    data_mode = DATA_LOOSE;
    Image image;
    if (!image_load(argv[1], &image)) {
        fprintf(stderr, "pluvos-tool image: cannot load %s\n", argv[1]);
        return 1;
    }
    printf("width %u\nheight %u\nbits_per_pixel %d\n", image.width, image.height, image.bits_per_pixel);

    // The loaders deliver the bottom row first.
    int bytes = image.bits_per_pixel / 8;
    int status = 0;
    for (const Point& p : points) {
        if (p.x < 0 || p.y < 0 || p.x >= long(image.width) || p.y >= long(image.height)) {
            fprintf(stderr, "pluvos-tool image: point %ld,%ld is outside the %ux%u image\n", p.x, p.y,
                    image.width, image.height);
            status = 2;
            break;
        }
        const unsigned char* q =
            image.pixels + ((size_t(image.height) - 1 - size_t(p.y)) * image.width + size_t(p.x)) * bytes;
        printf("%ld,%ld %d %d %d %d\n", p.x, p.y, q[0], q[1], q[2], bytes == 4 ? q[3] : 255);
    }
    image_free(&image);
    return status;
}
