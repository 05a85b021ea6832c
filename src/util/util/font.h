// The demo's TrueType font, created from the packed data.
#pragma once

class FTBufferFont;

// Opens "data/common/fonts/courier_new.ttf" as an FTGL buffer font read from
// memory. The file's bytes are never freed (FreeType reads from them for as
// long as the font exists); the caller owns the font. A missing file is fatal
// ("tmpbuf is NULL").
FTBufferFont* create_font();
