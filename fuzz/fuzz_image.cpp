// The image loaders. The first byte of the input chooses the loader (TGA,
// BMP, JPEG, PNG), the rest is the file as the loader's stream gives it.
// A loader that succeeds delivers a whole image of its stated size.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "util/texture/bmp_loader.h"
#include "util/texture/image.h"
#include "util/texture/jpg_loader.h"
#include "util/texture/png_loader.h"
#include "util/texture/tga_loader.h"

namespace {

struct Loader {
    const char* ending;
    bool (*read)(FILE*, Image*);
};
const Loader LOADERS[] = {{"tga", tga_read}, {"bmp", bmp_read}, {"jpg", jpg_read}, {"png", png_read}};
enum { LOADER_COUNT = sizeof(LOADERS) / sizeof(LOADERS[0]) };

// Seeds: the committed fixture image and small files of each format.
void write_seeds() {
    const uint8_t tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0,
                           1, 2, 3, 4, 5, 6};
    const uint8_t tga_rle[] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 32, 0,
                               0x81, 1, 2, 3, 4, 0, 9, 8, 7, 6};
    // 2 x 1 pixels, 24 bits, rows padded to 8 bytes, image size field set.
    const uint8_t bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                           40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                           8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           1, 2, 3, 4, 5, 6, 0, 0};
    struct Seed { int loader; std::string name; std::vector<uint8_t> bytes; } seeds[] = {
        {0, "raw.tga", std::vector<uint8_t>(tga, tga + sizeof(tga))},
        {0, "rle.tga", std::vector<uint8_t>(tga_rle, tga_rle + sizeof(tga_rle))},
        {1, "small.bmp", std::vector<uint8_t>(bmp, bmp + sizeof(bmp))},
        {3, "checker.png", fuzz_read_file(fuzz_source_path("tests/fixtures/collada/blender/checker.png"))},
    };
    for (Seed& s : seeds) {
        s.bytes.insert(s.bytes.begin(), uint8_t(s.loader));
        fuzz_write_seed(s.name, s.bytes.data(), s.bytes.size());
    }
    // Production images, when a built demo folder is given.
    if (const char* extra = getenv("PLUVOS_FUZZ_IMAGES")) {
        std::string list = extra;
        size_t start = 0;
        while (start < list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            std::string path = list.substr(start, end - start);
            start = end + 1;
            std::string ending = path.substr(path.size() >= 3 ? path.size() - 3 : 0);
            for (int k = 0; k < LOADER_COUNT; k++) {
                if (ending != LOADERS[k].ending) continue;
                std::vector<uint8_t> bytes = fuzz_read_file(path);
                bytes.insert(bytes.begin(), uint8_t(k));
                fuzz_write_seed(path.substr(path.rfind('/') + 1), bytes.data(), bytes.size());
            }
        }
    }
    _Exit(0);  // not exit(): the fuzzer counts an exit as a finding
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup();
    if (!fuzz_seed_dir().empty()) write_seeds();
    if (size < 1) return 0;
    const Loader& loader = LOADERS[data[0] % LOADER_COUNT];
    FILE* fp = fuzz_memory_file(data + 1, size - 1);
    if (!fp) return 0;
    Image image;
    if (loader.read(fp, &image)) {
        if (!image.pixels || image.width == 0 || image.height == 0) abort();
        if (image.bits_per_pixel != 24 && image.bits_per_pixel != 32) abort();
        // Touch every byte: a short buffer is a sanitizer finding.
        size_t bytes = size_t(image.width) * image.height * (image.bits_per_pixel / 8);
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; i++) sum += image.pixels[i];
        if (sum == 0xffffffffu) abort();
    } else if (image.pixels) {
        abort();  // a failed load leaves the image empty
    }
    image_free(&image);
    fclose(fp);
    return 0;
}
