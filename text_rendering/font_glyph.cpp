// Glyph requests: a cache hit, or generation, conversion into the slot's
// tile and insertion into the cache.
#include <stb_truetype.h>

#include "cache.h"
#include "font.h"
#include "font_options.h"
#include "font_private.h"
#include "texel.h"

// Converts the generated field into the tile at (ox, oy). The copy is cut
// to the tile, so a glyph larger than 32 x 32 never reaches another glyph's
// texels nor the end of the buffer; the size written is returned.
static void write_tile(font_atlas *atlas, uint32_t ox, uint32_t oy, int32_t *w, int32_t *h)
{
    const msdf_Result *m = &atlas->priv.msdf;
    *w = m->width < (int32_t)glyph_w ? m->width : (int32_t)glyph_w;
    *h = m->height < (int32_t)glyph_h ? m->height : (int32_t)glyph_h;
    font_conversion k = font_atlas_conversion(atlas);
    for (int32_t y = 0; y < *h; y++) {
        for (int32_t x = 0; x < *w; x++) {
            size_t i = 3 * ((size_t)m->width * y + x);
            uint32_t texel = (oy + (uint32_t)y) * atlas->width + ox + (uint32_t)x;
            unsigned char *out = atlas->atlas + texel_bytes * texel;
            out[0] = font_convert(&k, m->rgb[i]);
            out[1] = font_convert(&k, m->rgb[i + 1]);
            out[2] = font_convert(&k, m->rgb[i + 2]);
        }
    }
}

int font_generate(const font_atlas *atlas, unsigned int code, msdf_Result *field)
{
    int idx = font_glyph_index(atlas, code);
    // A glyph that would take the reader outside the file is left empty.
    return idx != font_glyph_refused &&
           msdf_genGlyphCorrected(field, (stbtt_fontinfo *)&atlas->priv.stb, idx,
                                  font_glyph_border(atlas, idx), atlas->priv.scale, glyph_range,
                                  (msdf_AllocCtx *)&atlas->priv.ctx, font_correction(&atlas->options));
}

const font_glyph *font_place(font_atlas *atlas, unsigned int code, int generated)
{
    if (!generated) {
        atlas->priv.msdf.width = 0;
        atlas->priv.msdf.height = 0;
    }
    unsigned int n = cache_get(atlas->cache);
    uint32_t ox = (glyph_w * n) % atlas->width;
    uint32_t oy = glyph_h * ((glyph_w * n) / atlas->width);
    int32_t w = 0, h = 0;
    if (n < cache_slots)
        write_tile(atlas, ox, oy, &w, &h);
    if (w > 0 && h > 0)
        font_note_tile_written(atlas, n);
    font_glyph g = {code, ox, oy, (uint32_t)w, (uint32_t)h};
    return cache_insert(atlas->cache, &g, n);
}

const font_glyph *font_get_glyph_texture(font_atlas *atlas, unsigned int code)
{
    if (!font_is_loaded(atlas))
        return NULL;
    const font_glyph *hit = cache_search(atlas->cache, code);
    if (hit)
        return hit;
    int generated = font_generate(atlas, code, &atlas->priv.msdf);
    // The bitmap has no other user once it is in the tile; freeing it after
    // the insertion instead of before it changes nothing a caller sees.
    const font_glyph *g = font_place(atlas, code, generated);
    if (generated)
        atlas->priv.ctx.free(atlas->priv.msdf.rgb, atlas->priv.ctx.ctx);
    return g;
}
