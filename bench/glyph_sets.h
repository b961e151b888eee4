// The glyph sets every generator is measured on: a font read once, the
// glyph indices of its printable ASCII characters and the parameters the
// atlas generates glyphs at (stb_truetype's scale for a 32-pixel height,
// 4 texels of border, range 2/32); the same sets at larger heights too.
//
// Sets are loaded on first use and live until the program ends; a font that
// cannot be read ends the program with a message.
#ifndef GLYPH_SETS_H
#define GLYPH_SETS_H

#include <stdint.h>

#include <stb_truetype.h>

static const float set_pixel_height = 32.0f;
static const uint32_t set_border = 4;         // texels on each side
static const float set_range = 2.0f / 32.0f;  // shape units per unit of field value
static const int set_first_code = 33;         // '!'
static const int set_last_code = 126;         // '~'
static const int set_glyph_count = set_last_code - set_first_code + 1;

enum { set_dejavu_mono, set_freesans, set_count };

// The pixel heights the ratios are measured at; the first is the sets' own.
enum { set_size_count = 3 };
static const float set_pixel_heights[set_size_count] = {set_pixel_height, 64.0f, 128.0f};

typedef struct glyph_set {
    int id;                // set_dejavu_mono ...
    const char *name;      // short name used in benchmark names
    const char *path;
    unsigned char *file;   // the whole font file
    int file_size;
    stbtt_fontinfo stb;    // font reader over file
    int size;              // index into set_pixel_heights
    float scale;           // font units to texels
    int has_cubics;        // some outline has cubic curves (CFF)
    int glyphs[set_glyph_count];  // glyph index of each code, in code order
} glyph_set;

// Name of set id without loading it.
const char *glyph_set_name(int id);
// The set id (set_dejavu_mono ... set_count - 1), loaded on first call.
glyph_set *glyph_set_get(int id);
// The same set at set_pixel_heights[size] (0 .. set_size_count - 1).
glyph_set *glyph_set_sized(int id, int size);

#endif
