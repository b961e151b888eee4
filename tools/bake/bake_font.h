// A font opened for baking: the whole file in memory, accepted by the
// module's file check before the font reader sees it, with the reader set up
// over it and the font's metrics and names read. No glyph cache and no atlas
// record are involved.
#ifndef BAKE_FONT_H
#define BAKE_FONT_H

#include <stdint.h>

#include <string>
#include <vector>

#include <stb_truetype.h>

#include "bake.h"
#include "check/font_check.h"

struct bake_font {
    std::vector<unsigned char> file;  // stays in place while stb and check are used
    font_check_info check;
    stbtt_fontinfo stb;
    bake_font_metrics metrics;
};

// Reads and checks the font file at path: true, or false with *error set to
// one line naming the file (missing, unreadable, too large, or refused by
// the checks). On success *font may be used for glyph lookups from several
// threads at once.
bool bake_font_open(const std::string &path, bake_font *font, std::string *error);

// The glyph of code, or 0 when the font maps it to no glyph.
int bake_font_glyph(const bake_font *font, uint32_t code);

#endif
