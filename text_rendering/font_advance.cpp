// Advance widths as the font stores them.
#include <stdint.h>

#include <stb_truetype.h>

#include "font_private.h"

int font_advance_units(const stbtt_fontinfo *font, int glyph)
{
    // The table holds advances as unsigned 16-bit values; the reader hands
    // them back signed, so a width of 32768 units or more would come out
    // negative and run the pen backwards.
    int advance = 0, left_bearing = 0;
    stbtt_GetGlyphHMetrics(font, glyph, &advance, &left_bearing);
    return (int)(uint16_t)advance;
}
