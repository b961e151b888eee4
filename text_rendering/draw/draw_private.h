// What the drawing calls share: argument checks, the scale for a text
// height and kerning in font units, over the atlas record.
#ifndef DRAW_PRIVATE_H
#define DRAW_PRIVATE_H

#include <math.h>

#include <stb_truetype.h>

#include "font.h"
#include "font_private.h"

// Largest text height accepted, pixels: beyond it a glyph's quad spans
// millions of pixels and float pen positions lose whole pixels.
static const float draw_max_text_height = 10000.0f;

static inline bool draw_height_ok(float text_height)
{
    return text_height > 0.0f && text_height <= draw_max_text_height;  // false for NaN
}

// stb_truetype's pixels per font unit for a text height, the scale the
// atlas itself is generated at for its own height.
static inline float draw_scale(const font_atlas *atlas, float text_height)
{
    return stbtt_ScaleForPixelHeight(&atlas->priv.stb, text_height);
}

// Whether the font checks let the reader look at the kerning tables.
bool draw_kerning_readable(const font_atlas *atlas);
// Kerning between glyph indices left and right (as font_glyph_index gives
// them) in font units; 0 when either is font_glyph_refused or the font's
// kerning cannot be read safely.
int draw_kerning_units(const font_atlas *atlas, int left, int right);

#endif
