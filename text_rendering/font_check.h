// Font file checks that run before stb_truetype reads an untrusted file.
//
// stb_truetype trusts every offset and count in a font and is never told the
// file's length, so a damaged or hostile file makes it read outside the file,
// recurse without end or fail one of its assertions. These checks follow the
// reads the reader makes for stbtt_InitFont, stbtt_ScaleForPixelHeight,
// stbtt_FindGlyphIndex, stbtt_GetGlyphBox, stbtt_GetGlyphShape and
// stbtt_GetGlyphHMetrics on the font at offset 0 of the file, and accept only
// what keeps every one of those reads inside the file.
//
//   font_check_info fc;
//   if (font_check_file(&fc, file, size) != 0) ...;     // refuse the font
//   stbtt_InitFont(&stb, file, 0);                        // now safe
//   int idx = stbtt_FindGlyphIndex(&stb, code);           // safe for any code
//   if (font_check_glyph(&fc, idx)) ...                   // box, shape, metrics
//
// The file check is one pass over the table directory, the cmap subtable
// that the reader uses, loca, and the CFF structure; it does not look at
// outlines (about 13 us for DejaVu Sans, 6,253 glyphs). The glyph check
// walks one glyph's outline data (its components, its charstring and the
// subroutines it calls) the way the reader will (0.5 to 2 us a glyph). Neither writes to the file, allocates or
// keeps state beyond the record; the file must stay in place while the
// record is used.
//
// Besides staying inside the file, an accepted glyph has a box no wider or
// taller than eight line heights, at most 131,072 outline vertices, whose
// coordinates fit 16 bits, and composites nested at most eight deep with at
// most 64 components in all, so that the reader's work and the bitmap sized
// from the box stay bounded.
#ifndef FONT_CHECK_H
#define FONT_CHECK_H

#include <stdint.h>

// A CFF INDEX: count entries whose offsets (offset_size bytes each) start 3
// bytes past pos. Offsets are relative to the CFF table. An INDEX that is
// missing behaves as one with no entries.
typedef struct font_check_index {
    uint32_t pos;
    uint32_t count;
    uint32_t offset_size;
    uint32_t end;  // one past its last data byte
} font_check_index;

// Where the CFF outlines lie; offsets are relative to the CFF table.
typedef struct font_check_cff {
    uint32_t start;  // the table in the file
    uint32_t size;
    font_check_index charstrings;
    font_check_index gsubrs;
    font_check_index subrs;    // the Private DICT's local subroutines
    font_check_index fdarray;  // CID-keyed fonts only, else no entries
    uint32_t fdselect;         // the FDSelect table, when fdarray has entries
} font_check_cff;

// What the glyph check needs from an accepted file.
typedef struct font_check_info {
    const unsigned char *data;  // the file, read only
    uint32_t size;
    uint32_t num_glyphs;        // maxp: glyph indices 0 to num_glyphs - 1
    int32_t line_height;        // hhea ascent - descent, positive
    int is_cff;                 // 1: CFF charstrings, 0: glyf and loca
    uint32_t glyf;              // the glyf table in the file
    uint32_t loca;              // the loca table in the file
    int loca_long;              // 1: 32-bit offsets, 0: 16-bit halved
    font_check_cff cff;
} font_check_info;

// Checks the size bytes at data as a font file and fills *info: 0 when
// stb_truetype may initialise the font at offset 0 and map any code point
// through it, -1 when the file must be refused. *info is meaningful only
// after 0.
int font_check_file(font_check_info *info, const unsigned char *data, int32_t size);

// 1 when stb_truetype may fetch the box, the outline and the horizontal
// metrics of glyph index glyph of a file that font_check_file accepted, 0
// when it must not (an index out of range included).
int font_check_glyph(const font_check_info *info, int glyph);

#endif
