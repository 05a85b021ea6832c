// Loading an image file by name: the loader is chosen by the path's ending
// and the file is opened through the data access layer, so it comes from
// the packed data file in read mode and from disk otherwise.
#include <cctype>
#include <cstring>
#include <string>

#include "util/data/datafile.h"
#include "util/texture/bmp_loader.h"
#include "util/texture/image.h"
#include "util/texture/jpg_loader.h"
#include "util/texture/png_loader.h"
#include "util/texture/tga_loader.h"

namespace {

// Opens the file and decodes it. Only the TGA loader says that the file is
// missing; the others fail silently.
bool load_with(const char* path, bool (*read)(FILE*, Image*), bool tell_missing, Image* image) {
    FILE* fp = open_file(path);
    if (!fp) {
        if (tell_missing) image_message("ERROR", "Could not open texture file");
        return false;
    }
    bool ok = read(fp, image);
    fclose(fp);
    return ok;
}

}  // namespace

bool image_load(const char* path, Image* image) {
    *image = Image();
    size_t length = strlen(path);
    std::string ending = path + (length > 4 ? length - 4 : 0);
    std::string lower = ending;
    for (char& c : lower) c = char(tolower((unsigned char)c));
    bool jpeg_long = length >= 5 && (lower == "jpeg") && path[length - 5] == '.';

    if (lower == ".tga") return load_with(path, tga_read, true, image);
    if (lower == ".png") return load_with(path, png_read, false, image);
    if (lower == ".jpg" || jpeg_long) return load_with(path, jpg_read, false, image);
    if (lower == ".bmp") return load_with(path, bmp_read, false, image);

    std::string text = "Sorry, image format " + ending + " is not yet supported.\nTry .tga or .png.";
    image_message("Unsupported image format!", text.c_str());
    return false;
}
