// What the drawing calls share: argument checks and the guarded glyph
// lookup, over the atlas record.
#ifndef DRAW_PRIVATE_H
#define DRAW_PRIVATE_H

#include <math.h>

#include <stb_truetype.h>

#include "font.h"
#include "font_private.h"

// Largest text height accepted, pixels: beyond it a glyph's quad spans
// millions of pixels and float pen positions lose whole pixels.
static const float draw_max_text_height = 10000.0f;

// A loaded atlas: its texel buffer exists only after a successful load.
static inline bool draw_loaded(const font_atlas *atlas)
{
    return atlas && atlas->atlas;
}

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

static const int draw_glyph_refused = -1;

// The glyph index of code, or draw_glyph_refused when the glyph checks keep the reader away
// from it (it then draws and advances as nothing).
static inline int draw_glyph_index(const font_atlas *atlas, unsigned int code)
{
    int idx = stbtt_FindGlyphIndex(&atlas->priv.stb, (int)code);
    return font_check_glyph(&atlas->check, idx) ? idx : draw_glyph_refused;
}

// Whether the font checks let the reader look at the kerning tables.
bool draw_kerning_readable(const font_atlas *atlas);
// Kerning between glyph indices left and right (as draw_glyph_index gives
// them) in font units; 0 when either is -1 or the font's kerning cannot be
// read safely.
int draw_kerning_units(const font_atlas *atlas, int left, int right);

#endif
