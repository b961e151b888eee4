// What the atlas options mean inside the module: the per-glyph border, the
// conversion of field values into texel bytes and the generator's correction
// pass. Private to the module, its tests and its tools.
//
// The conversion and the border rule are plain functions of their inputs, so
// a program that stores fields without an atlas (a baked atlas) gets the
// same bytes and the same bitmap sizes as the runtime atlas.
#ifndef FONT_OPTIONS_H
#define FONT_OPTIONS_H

#include <stdint.h>

#include "font.h"
#include "msdf/junction.h"
#include "texel.h"

// Field value to texel byte. With pixels 0 the specified ramp; with pixels 1
// byte = round(255 * clamp(0.5 + (c - 0.5) * per_value, 0, 1)), the outline
// (c = 0.5) at 127.5.
typedef struct font_conversion {
    int pixels;
    texel_ramp ramp;  // the specified ramp, for pixels 0
    float per_value;  // share of the byte span one field unit covers, for pixels 1
} font_conversion;

// Pixels of distance that one field unit spans: field_range shape units.
float font_pixels_per_value(float scale, float field_range);
// The conversion for fields generated with field_range (shape units per
// field unit) at scale (texels per font unit), under options.
font_conversion font_conversion_for(const font_options *options, float scale, float field_range);
unsigned char font_convert(const font_conversion *k, float c);
// Distance from byte 0 to byte 255 in texels, and the outline's byte / 255.
float font_conversion_range_texels(const font_conversion *k, float scale, float field_range);
float font_conversion_edge_value(const font_conversion *k);

// The border of one glyph with box (ix0, iy0)-(ix1, iy1) in font units:
// options->border, or with fit_tile the largest border down to 1 with which
// the bitmap fits a tile_side square (the border itself when none does).
uint32_t font_border_for_box(const font_options *options, int ix0, int iy0, int ix1, int iy1,
                             float scale, uint32_t tile_side);
// The generator's correction pass under options.
msdf_Correction font_correction(const font_options *options);

// font_load's hook: the options become fixed (the defaults when none were
// set), and the conversion they give is recorded.
void font_options_fix(font_atlas *atlas);
// The border of glyph index idx (font_glyph_index's answer) in a loaded
// atlas; a refused glyph or one without a box counts as a zero box, as its
// geometry does.
uint32_t font_glyph_border(const font_atlas *atlas, int idx);
// The conversion of a loaded atlas.
font_conversion font_atlas_conversion(const font_atlas *atlas);

#endif
