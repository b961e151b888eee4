// Kerning between two code points, as stb_truetype reads it: GPOS pair
// adjustments when the font has a GPOS table, else its kern table.
#include "font.h"

#include "draw_private.h"

// The reader trusts every offset in the kerning tables, so it reads them
// only when the file check walked them whole.
bool draw_kerning_readable(const font_atlas *atlas)
{
    return atlas->check.kerning_safe;
}

// Kerning of two glyph indices in font units; 0 unless both are readable.
int draw_kerning_units(const font_atlas *atlas, int left, int right)
{
    if (left == font_glyph_refused || right == font_glyph_refused || !draw_kerning_readable(atlas))
        return 0;
    return stbtt_GetGlyphKernAdvance(&atlas->priv.stb, left, right);
}

float font_kerning(const font_atlas *atlas, unsigned int left, unsigned int right, float text_height)
{
    if (!font_is_loaded(atlas) || !draw_height_ok(text_height))
        return 0.0f;
    int units = draw_kerning_units(atlas, font_glyph_index(atlas, left), font_glyph_index(atlas, right));
    return (float)units * draw_scale(atlas, text_height);
}
