// The atlas record, private to the module (and its tests).
#ifndef FONT_PRIVATE_H
#define FONT_PRIVATE_H

#include <stdint.h>

#include <stb_truetype.h>

#include "font.h"
#include "check/font_check.h"
#include "msdf/msdf.h"

#include "cache.h"

static const uint32_t glyph_w = 32;
static const uint32_t glyph_h = 32;
static const uint32_t texel_bytes = 3;  // red, green, blue
static const uint32_t atlas_width = glyph_w * cache_slots / 2;  // 256 tiles across
static const uint32_t atlas_rows = 2 * glyph_h;                 // two tile rows
static const uint32_t glyph_border = 4;  // texels around every glyph bitmap
static const float glyph_range = 2.0f / 32.0f;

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
    glyph_cache *cache;     // this atlas's glyph cache; null until loaded
    uint64_t changed_tiles[cache_slots / 64];  // tile n: bit n % 64 of word n / 64
    // The atlas options (font_options.cpp) and the texel conversion they give;
    // the shader contract reports range_texels and edge_value.
    font_options options;   // valid once set, or once loaded (the defaults then)
    int options_set;        // 1 after font_set_options; font_init leaves 0
    float range_texels;     // distance from byte 0 to byte 255, in atlas texels
    float edge_value;       // texel value of the outline, as byte / 255
};

// Notes that tile n's texels were written, for font_take_changed_tiles.
void font_note_tile_written(font_atlas *atlas, unsigned int n);

// Whether atlas is a loaded atlas: every entry point gives its empty answer
// otherwise (a null atlas included).
static inline bool font_is_loaded(const font_atlas *atlas)
{
    return atlas && atlas->cache;
}

// Every load ends here once the file is in memory: the atlas takes file
// over (font_free releases it with efree), releasing a file kept by an
// earlier refused load, and is set up over its size bytes; 0 or -1 as
// font_load. A refused file stays in the record, as with font_load. The
// atlas must not be loaded.
int font_load_bytes(font_atlas *atlas, unsigned char *file, int32_t size);

// Glyph lookup for every path that hands a glyph to the reader (requests,
// offsets, advances, cost estimates): the glyph index of code, or
// font_glyph_refused when the glyph checks keep the reader away from it. An
// unmapped code is glyph 0, the font's .notdef, checked like any other.
enum { font_glyph_refused = -1 };
int font_glyph_index(const font_atlas *atlas, unsigned int code);

// The advance width of a glyph the checks accepted, in font units: 0 to
// 65535, as the font stores it.
int font_advance_units(const stbtt_fontinfo *font, int glyph);

// Generates the field of code's glyph into *field: 1, or 0 for a glyph
// without contours or one the checks refuse (*field untouched). Reads the
// atlas only, so several may run at once on one loaded atlas.
int font_generate(const font_atlas *atlas, unsigned int code, msdf_Result *field);
// The miss path after generation: converts priv.msdf (when generated is 1;
// an empty texture otherwise) into the lowest free slot's tile and inserts
// the placement into the cache. The bitmap is not released.
const font_glyph *font_place(font_atlas *atlas, unsigned int code, int generated);
// The texels of field that its tile holds: the field cut to 32 x 32.
void font_tile_extent(const msdf_Result *field, int32_t *w, int32_t *h);
// The conversion font_place does, into out instead (rows row_bytes apart,
// room for a whole tile): *w x *h texels, the field cut to a tile. Reads
// the atlas only.
void font_convert_tile(const font_atlas *atlas, const msdf_Result *field, unsigned char *out,
                       size_t row_bytes, int32_t *w, int32_t *h);
// font_place of a field font_convert_tile converted already into bytes
// (w x h texels, rows 3 * w bytes apart; 0 x 0 for an empty texture): the
// same tile bytes and record.
const font_glyph *font_place_tile(font_atlas *atlas, unsigned int code, const unsigned char *bytes,
                                  int32_t w, int32_t h);

#endif
