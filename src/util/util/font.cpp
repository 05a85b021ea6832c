// Font creation through the file-access layer.
#include "util/util/font.h"

#include <FTGL/ftgl.h>

#include "util/data/datafile.h"
#include "util/util/fatal.h"
#include "util/util/process_lifetime.h"

FTBufferFont* create_font() {
    int size = 0;
    char* tmpbuf = load_file("data/common/fonts/courier_new.ttf", "rb", true, &size);
    FATAL_IF_NULL(tmpbuf);
    // FreeType reads the bytes for as long as the font exists.
    keep_until_exit(tmpbuf);
    return new FTBufferFont(reinterpret_cast<unsigned char*>(tmpbuf), static_cast<size_t>(size));
}
