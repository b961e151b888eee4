// The atlas record, private to the module (and its tests).
#ifndef FONT_PRIVATE_H
#define FONT_PRIVATE_H

#include <stdint.h>

#include <stb_truetype.h>

#include "font.h"
#include "font_check.h"
#include "msdf/msdf.h"

struct font_atlas {
    uint32_t glyphs;        // not used
    uint32_t width;         // texels per atlas row: 8192
    uint32_t height;        // 8192 as well; the buffer holds only 64 rows
    unsigned char *atlas;   // texel buffer, RGB, owned
    struct {
        stbtt_fontinfo stb; // font reader over file
        msdf_AllocCtx ctx;  // the generator allocates through emalloc/efree
        msdf_Result msdf;   // latest generation, reused by every request
        float scale;        // font units to texels for a 32-texel height
    } priv;
    int32_t file_size;
    unsigned char *file;    // the whole font file, owned
    font_check_info check;  // where the reader's tables lie, for glyph checks
};

// font_load after the file is read: the atlas takes file over (font_free
// releases it with efree) and is set up over its size bytes; 0 or -1 as
// font_load.
int font_load_bytes(font_atlas *atlas, unsigned char *file, int32_t size);

#endif
