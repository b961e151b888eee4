// Read access to a loaded atlas for programs that draw text from it: the
// texel buffer, where a tile sits relative to its glyph's origin, and the
// glyph's advance. Nothing here changes the atlas or the cache.
#include "font.h"

#include <stb_truetype.h>

#include "font_options.h"
#include "font_private.h"
#include "msdf/msdf.h"

const unsigned char *font_texels(const font_atlas *atlas, uint32_t *width)
{
    bool loaded = font_is_loaded(atlas);
    if (width)
        *width = loaded ? atlas->width : 0;
    return loaded ? atlas->atlas : NULL;
}

// The tile holds the top rows of the generator's bitmap, so its top row is
// the bitmap's bottom row plus the full bitmap height, less one. The
// geometry is the generator's own, from the same box, so the two agree to
// the texel. A glyph without a box, or one the checks keep the reader away
// from, is placed as a zero box, the way it is generated: empty.
void font_glyph_offset(const font_atlas *atlas, unsigned int code, int32_t *x, int32_t *y)
{
    if (!font_is_loaded(atlas)) {
        if (x)
            *x = 0;
        if (y)
            *y = 0;
        return;
    }
    const stbtt_fontinfo *font = &atlas->priv.stb;
    int idx = font_glyph_index(atlas, code);
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    if (idx == font_glyph_refused || !stbtt_GetGlyphBox(font, idx, &ix0, &iy0, &ix1, &iy1))
        ix0 = iy0 = ix1 = iy1 = 0;
    uint32_t border = font_border_for_box(&atlas->options, ix0, iy0, ix1, iy1, atlas->priv.scale, glyph_w);
    msdf_Geometry g = msdf_glyphGeometry(ix0, iy0, ix1, iy1, border, atlas->priv.scale);
    if (x)
        *x = g.translateX;
    if (y)
        *y = g.translateY + g.h - 1;
}

float font_glyph_advance(const font_atlas *atlas, unsigned int code)
{
    if (!font_is_loaded(atlas))
        return 0.0f;
    const stbtt_fontinfo *font = &atlas->priv.stb;
    int idx = font_glyph_index(atlas, code);
    if (idx == font_glyph_refused)
        return 0.0f;
    return (float)font_advance_units(font, idx) * atlas->priv.scale;
}
