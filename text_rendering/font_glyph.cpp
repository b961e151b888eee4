// Glyph requests: a cache hit, or generation, conversion into the slot's
// tile and insertion into the cache.
#include <string.h>

#include <stb_truetype.h>

#include "cache.h"
#include "font.h"
#include "font_options.h"
#include "font_private.h"
#include "texel.h"

// Cut to the tile, so a glyph larger than 32 x 32 never reaches another
// glyph's texels nor the end of the buffer.
void font_tile_extent(const msdf_Result *field, int32_t *w, int32_t *h)
{
    *w = field->width < (int32_t)glyph_w ? field->width : (int32_t)glyph_w;
    *h = field->height < (int32_t)glyph_h ? field->height : (int32_t)glyph_h;
}

void font_convert_tile(const font_atlas *atlas, const msdf_Result *field, unsigned char *out,
                       size_t row_bytes, int32_t *w, int32_t *h)
{
    font_tile_extent(field, w, h);
    font_conversion k = font_atlas_conversion(atlas);
    for (int32_t y = 0; y < *h; y++) {
        unsigned char *row = out + row_bytes * (size_t)y;
        for (int32_t x = 0; x < *w; x++) {
            size_t i = 3 * ((size_t)field->width * y + x);
            row[texel_bytes * x] = font_convert(&k, field->rgb[i]);
            row[texel_bytes * x + 1] = font_convert(&k, field->rgb[i + 1]);
            row[texel_bytes * x + 2] = font_convert(&k, field->rgb[i + 2]);
        }
    }
}

// The miss path's end: the lowest free slot, its tile written by
// write(tile's first texel, bytes between rows, &w, &h), the placement
// inserted into the cache.
template <class Write>
static const font_glyph *place_in_slot(font_atlas *atlas, unsigned int code, Write write)
{
    unsigned int n = cache_get(atlas->cache);
    uint32_t ox = (glyph_w * n) % atlas->width;
    uint32_t oy = glyph_h * ((glyph_w * n) / atlas->width);
    int32_t w = 0, h = 0;
    if (n < cache_slots)
        write(atlas->atlas + texel_bytes * ((size_t)oy * atlas->width + ox),
              texel_bytes * (size_t)atlas->width, &w, &h);
    if (w > 0 && h > 0)
        font_note_tile_written(atlas, n);
    font_glyph g = {code, ox, oy, (uint32_t)w, (uint32_t)h};
    return cache_insert(atlas->cache, &g, n);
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
    return place_in_slot(atlas, code,
                         [atlas](unsigned char *tile, size_t row_bytes, int32_t *w, int32_t *h) {
                             font_convert_tile(atlas, &atlas->priv.msdf, tile, row_bytes, w, h);
                         });
}

const font_glyph *font_place_tile(font_atlas *atlas, unsigned int code, const unsigned char *bytes,
                                  int32_t w, int32_t h)
{
    return place_in_slot(atlas, code,
                         [=](unsigned char *tile, size_t row_bytes, int32_t *tw, int32_t *th) {
                             size_t bytes_per_row = texel_bytes * (size_t)w;
                             for (int32_t y = 0; y < h; y++)
                                 memcpy(tile + row_bytes * (size_t)y,
                                        bytes + bytes_per_row * (size_t)y, bytes_per_row);
                             *tw = w;
                             *th = h;
                         });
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
