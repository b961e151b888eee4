#include "font.h"

#include <stddef.h>
#include <string.h>

#include <stb_image_write.h>
#include <stb_truetype.h>

#include "cache.h"
#include "font_private.h"
#include "texel.h"
#include "util.h"

static const uint32_t glyph_w = 32;
static const uint32_t glyph_h = 32;
static const uint32_t texel_bytes = 3;  // red, green, blue
static const uint32_t atlas_width = glyph_w * cache_slots / 2;  // 256 tiles across
static const uint32_t atlas_rows = 2 * glyph_h;                 // two tile rows
static const uint32_t border = 4;
static const float glyph_range = 2.0f / 32.0f;
static const int dump_side = 128;


static_assert(sizeof(font_glyph) == 5 * sizeof(uint32_t), "font_glyph is five 32-bit fields");
static_assert(offsetof(font_glyph, h) == 16, "font_glyph fields in order");
static_assert(offsetof(font_atlas, atlas) > offsetof(font_atlas, height), "atlas fields in order");
static_assert(offsetof(font_atlas, file) > offsetof(font_atlas, file_size), "atlas fields in order");
static_assert((size_t)cache_slots * glyph_w * glyph_h == (size_t)atlas_width * atlas_rows,
              "the texel buffer holds one tile per slot");

static void *_emalloc(size_t x, void *_)
{
    (void)_;
    return emalloc(x);
}

static void _efree(void *x, void *_)
{
    (void)_;
    efree(x);
}

font_atlas *font_init(void)
{
    return (font_atlas *)emalloc(sizeof(font_atlas));
}

int font_load(font_atlas *atlas, const char *path)
{
    if (!atlas || !path)
        return -1;
    unsigned char *file;
    int size;
    dump_file(path, &file, &size);
    return font_load_bytes(atlas, file, size);
}

int font_load_bytes(font_atlas *atlas, unsigned char *file, int32_t size)
{
    atlas->file = file;
    atlas->file_size = size;
    // The reader trusts every offset in the file: check them all first.
    if (font_check_file(&atlas->check, atlas->file, atlas->file_size) != 0 ||
        !stbtt_InitFont(&atlas->priv.stb, atlas->file, 0))
        return -1;
    atlas->priv.scale = stbtt_ScaleForPixelHeight(&atlas->priv.stb, (float)glyph_h);
    atlas->atlas = (unsigned char *)ecalloc(cache_slots, glyph_w * glyph_h * texel_bytes);
    atlas->width = atlas_width;
    atlas->height = atlas_width;
    atlas->priv.ctx = (msdf_AllocCtx){_emalloc, _efree, NULL};
    cache_init();
    return 0;
}

void font_dump(const font_atlas *atlas, const char *path)
{
    // The image is taller than the atlas: copy the rows that exist and leave
    // the rest black rather than read past the buffer.
    size_t row_bytes = (size_t)dump_side * texel_bytes;
    unsigned char *image = (unsigned char *)ecalloc((size_t)dump_side, row_bytes);
    for (uint32_t y = 0; y < atlas_rows && y < (uint32_t)dump_side; y++)
        memcpy(image + y * row_bytes, atlas->atlas + (size_t)y * atlas->width * texel_bytes, row_bytes);
    stbi_write_png(path, dump_side, dump_side, (int)texel_bytes, image, (int)row_bytes);
    efree(image);
}

int font_free(font_atlas *atlas)
{
    efree(atlas->atlas);
    efree(atlas->file);
    efree(atlas);
    cache_destroy();
    return 0;
}

// --- Glyph requests --------------------------------------------------------

// Converts the generated field into the tile at (ox, oy). The copy is cut
// to the tile, so a glyph larger than 32 x 32 never reaches another glyph's
// texels nor the end of the buffer; the size written is returned.
static void write_tile(font_atlas *atlas, uint32_t ox, uint32_t oy, int32_t *w, int32_t *h)
{
    const msdf_Result *m = &atlas->priv.msdf;
    *w = m->width < (int32_t)glyph_w ? m->width : (int32_t)glyph_w;
    *h = m->height < (int32_t)glyph_h ? m->height : (int32_t)glyph_h;
    texel_ramp k = texel_ramp_for_tile((float)glyph_w);
    for (int32_t y = 0; y < *h; y++) {
        for (int32_t x = 0; x < *w; x++) {
            size_t i = 3 * ((size_t)m->width * y + x);
            uint32_t texel = (oy + (uint32_t)y) * atlas->width + ox + (uint32_t)x;
            unsigned char *out = atlas->atlas + texel_bytes * texel;
            out[0] = texel_byte(m->rgb[i], &k);
            out[1] = texel_byte(m->rgb[i + 1], &k);
            out[2] = texel_byte(m->rgb[i + 2], &k);
        }
    }
}

const font_glyph *font_get_glyph_texture(font_atlas *atlas, unsigned int code)
{
    const font_glyph *hit = cache_search(code);
    if (hit)
        return hit;

    int idx = stbtt_FindGlyphIndex(&atlas->priv.stb, (int)code);
    // A glyph that would take the reader outside the file is left empty.
    int ok = font_check_glyph(&atlas->check, idx) &&
             msdf_genGlyph(&atlas->priv.msdf, &atlas->priv.stb, idx, border, atlas->priv.scale,
                           glyph_range, &atlas->priv.ctx);
    if (!ok) {
        atlas->priv.msdf.width = 0;
        atlas->priv.msdf.height = 0;
    }

    unsigned int n = cache_get();
    uint32_t ox = (glyph_w * n) % atlas->width;
    uint32_t oy = glyph_h * ((glyph_w * n) / atlas->width);
    int32_t w = 0, h = 0;
    if (n < cache_slots)
        write_tile(atlas, ox, oy, &w, &h);
    if (ok)
        atlas->priv.ctx.free(atlas->priv.msdf.rgb, atlas->priv.ctx.ctx);

    font_glyph g = {code, ox, oy, (uint32_t)w, (uint32_t)h};
    return cache_insert(&g, n);
}
