// Font file checks that run before stb_truetype reads an untrusted file.
//
// stb_truetype trusts every offset and count in a font and is never told the
// file's length, so a damaged or hostile file makes it read outside the file,
// recurse without end or fail one of its assertions. These checks follow the
// reads the reader makes for stbtt_InitFont, stbtt_ScaleForPixelHeight,
// stbtt_FindGlyphIndex, stbtt_GetGlyphBox, stbtt_GetGlyphShape and
// stbtt_GetGlyphHMetrics on the font at offset 0 of the file, and accept only
// what keeps every one of those reads inside the file. Every check, here and
// inside the folder, answers true for safe.
//
//   font_check_info fc;
//   if (!font_check_file(&fc, file, size)) ...;          // refuse the font
//   stbtt_InitFont(&stb, file, 0);                        // now safe
//   int idx = stbtt_FindGlyphIndex(&stb, code);           // safe for any code
//   if (font_check_glyph(&fc, idx)) ...                   // box, shape, metrics
//
// The file check is one pass over the table directory, the cmap subtable
// that the reader uses, loca, the CFF structure and the kerning tables; it
// does not look at outlines (7 to 13 us for DejaVu Sans, 6,253 glyphs, of
// which the kerning tables take about 0.5 us). The glyph check
// walks one glyph's outline data (its components, its charstring and the
// subroutines it calls) the way the reader will (0.5 to 2 us a glyph, against
// the milliseconds that generating it takes; checking all 6,253 glyphs of
// DejaVu Sans at load would cost about 2.9 ms, so glyphs are checked when
// requested). Neither writes to the file, allocates or keeps state beyond the
// record; the file must stay in place while the record is used.
//
// Refused files: a table directory, head, hhea, maxp or hmtx cut short or
// pointing outside the file; ascent minus descent not positive; a character
// map, as the reader picks it (the last Unicode record), not of format 4, 6,
// 12 or 13 or not fitting in its table, and format 4 maps whose binary-search
// fields (searchRange, entrySelector, rangeShift) do not match their segment
// count; a loca that is short, out of order or points past glyf; CFF
// header, INDEXes, Top, Private and Font DICTs, subroutines or FDSelect that
// do not fit in the CFF table or would trip the reader's assertions; files of
// more than 1 GiB. Format 0 character maps are refused because the reader
// indexes them with the code point unchecked, which a code point of 2^31 or
// more turns negative; collections (ttcf) are refused, only the font at
// offset 0 is read.
//
// Refused glyphs (the rest of the font unaffected): glyph data cut short
// (header, instructions, flags, coordinates), a contour starting off the
// curve on the last point, composites placed by matching points (the reader
// asserts), nested more than 8 deep, containing themselves or with more than
// 64 components in all, glyph indices beyond the glyph or CFF charstring
// count, CFF charstrings that call a missing Font DICT, read hint masks past
// their end or draw before their first move.
//
// Besides staying inside the file, an accepted glyph has a box no wider or
// taller than eight line heights, at most 131,072 outline vertices, whose
// coordinates fit 16 bits, composites nested at most eight deep with at
// most 64 components in all, and for CFF at most 65,536 charstring operators
// and operands, subroutines included (check_limits.h), so that the reader's work
// (linear in the glyph's data for TrueType, at most three runs of 65,536
// steps for CFF) and the bitmap sized from the box stay bounded.
//
// The checks keep the reader inside the file; they do not validate the
// font's meaning (checksums, contour order and hinting are not looked at),
// so a damaged font that passes may draw wrong shapes.
#ifndef FONT_CHECK_H
#define FONT_CHECK_H

#include <stdbool.h>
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
    // True when stb_truetype may read kerning: stbtt_GetGlyphKernAdvance for
    // any two glyph indices from 0 to 65535, stbtt_GetCodepointKernAdvance
    // for any two code points, stbtt_GetKerningTableLength and
    // stbtt_GetKerningTable. Also true for a font without kern and GPOS
    // (the reader then gives 0). False gives no kerning: the font itself is
    // still accepted.
    bool kerning_safe;
} font_check_info;

// Checks the size bytes at data as a font file and fills *info: true when
// stb_truetype may initialise the font at offset 0 and map any code point
// through it, false when the file must be refused. *info is meaningful only
// after true.
bool font_check_file(font_check_info *info, const unsigned char *data, int32_t size);

// True when stb_truetype may fetch the box, the outline and the horizontal
// metrics of glyph index glyph of a file that font_check_file accepted,
// false when it must not (an index out of range included).
bool font_check_glyph(const font_check_info *info, int glyph);

#endif
