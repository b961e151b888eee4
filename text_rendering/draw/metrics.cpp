// Line metrics of the atlas's font at any text height, and whether a code
// point has a glyph of its own.
#include "font.h"

#include "draw_private.h"

// unitsPerEm: a 16-bit field 18 bytes into the head table, which the file
// check found whole.
static float units_per_em(const stbtt_fontinfo *font)
{
    const unsigned char *p = font->data + font->head + 18;
    return (float)(p[0] << 8 | p[1]);
}

int font_get_metrics(const font_atlas *atlas, float text_height, font_metrics *metrics)
{
    if (!font_is_loaded(atlas) || !metrics || !draw_height_ok(text_height))
        return -1;
    const stbtt_fontinfo *font = &atlas->priv.stb;
    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(font, &ascent, &descent, &line_gap);
    float scale = draw_scale(atlas, text_height);
    metrics->ascent = (float)ascent * scale;
    metrics->descent = (float)descent * scale;
    metrics->line_gap = (float)line_gap * scale;
    metrics->line_height = (float)(ascent - descent + line_gap) * scale;
    metrics->units_per_em = units_per_em(font);
    metrics->scale = scale;
    return 0;
}

int font_has_glyph(const font_atlas *atlas, unsigned int code)
{
    return font_is_loaded(atlas) && font_glyph_index(atlas, code) > 0;
}
