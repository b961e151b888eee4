#include "bake_fields.h"

#include <math.h>

#include <atomic>

#include "msdf/msdf.h"
#include "font_private.h"
#include "msdf/stages.h"
#include "parallel.h"

// Most code points of a wide range are not in the font and cost one cmap
// lookup: they are handed out in blocks.
static const size_t lookups_per_chunk = 1024;

uint32_t bake_border_for_range(float range_px)
{
    return (uint32_t)ceilf(range_px / 2.0f) + 1;
}

namespace {

enum class outcome { baked, not_in_font, refused };

// The box the generator will make for code's glyph, from the same geometry
// function it uses.
outcome measure(const bake_field_request &rq, uint32_t code, bake_glyph *g)
{
    const bake_font *font = rq.font;
    int idx = bake_font_glyph(font, code);
    if (idx == 0)
        return outcome::not_in_font;
    if (!font_check_glyph(&font->check, idx))
        return outcome::refused;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!stbtt_GetGlyphBox(&font->stb, idx, &x0, &y0, &x1, &y1))
        x0 = y0 = x1 = y1 = 0;
    // An inverted box makes the generator store rows the other way up.
    if (x0 > x1 || y0 > y1)
        return outcome::refused;
    int advance = font_advance_units(&font->stb, idx);
    *g = bake_glyph{code, idx, advance, 0, 0, 0, 0, 0, 0};
    stbtt_vertex *verts = nullptr;
    int vertex_count = stbtt_GetGlyphShape(&font->stb, idx, &verts);
    size_t contours = msdf_countContours(verts, vertex_count);
    stbtt_FreeShape(&font->stb, verts);
    if (contours == 0)
        return outcome::baked;
    msdf_Geometry geo = msdf_glyphGeometry(x0, y0, x1, y1, rq.options.border, rq.scale);
    g->width = geo.w;
    g->height = geo.h;
    g->origin_x = geo.translateX;
    g->origin_y = geo.translateY;
    return outcome::baked;
}

enum class generated { written, no_field, other_box };

// One glyph's field, converted into its place; the float bitmap goes back
// to the generator's default allocator at once. The generator makes no
// field for a glyph whose contours hold no edge or whose work passes its
// limit: the runtime atlas caches such a glyph as an empty texture.
generated generate(const bake_field_request &rq, const font_conversion &k, const bake_glyph &g,
                   uint32_t texture_width, unsigned char *texture)
{
    if (g.width == 0)
        return generated::written;
    msdf_Result field = {};
    if (!msdf_genGlyphCorrected(&field, (stbtt_fontinfo *)&rq.font->stb, g.index, rq.options.border, rq.scale,
                                glyph_range, nullptr, font_correction(&rq.options)))
        return generated::no_field;
    bool same_box = field.width == g.width && field.height == g.height && field.yOffset == g.origin_y;
    for (int y = 0; same_box && y < g.height; y++) {
        unsigned char *row = texture + ((g.atlas_y + (size_t)y) * texture_width + g.atlas_x) * texel_bytes;
        const float *values = field.rgb + (size_t)y * field.width * texel_bytes;
        for (size_t i = 0; i < (size_t)g.width * texel_bytes; i++)
            row[i] = font_convert(&k, values[i]);
    }
    msdf__free(field.rgb, nullptr);
    return same_box ? generated::written : generated::other_box;
}

}  // namespace

std::vector<bake_glyph> bake_measure_glyphs(const bake_field_request &rq, const std::vector<uint32_t> &codes,
                                            bake_skipped *skipped)
{
    std::vector<outcome> results(codes.size(), outcome::not_in_font);
    std::vector<bake_glyph> measured(codes.size());
    bake_parallel_for(codes.size(), rq.threads, lookups_per_chunk, nullptr,
                 [&](size_t i) { results[i] = measure(rq, codes[i], &measured[i]); });
    std::vector<bake_glyph> glyphs;
    *skipped = bake_skipped{};
    for (size_t i = 0; i < codes.size(); i++) {
        if (results[i] == outcome::baked)
            glyphs.push_back(measured[i]);
        else if (results[i] == outcome::not_in_font)
            skipped->not_in_font++;
        else
            skipped->refused++;
    }
    return glyphs;
}

bool bake_generate_fields(const bake_field_request &rq, std::vector<bake_glyph> *glyphs,
                          uint32_t texture_width, unsigned char *texture)
{
    std::vector<generated> results(glyphs->size(), generated::written);
    font_conversion k = font_conversion_for(&rq.options, rq.scale, glyph_range);
    bake_parallel_for(glyphs->size(), rq.threads, 1, rq.progress, [&](size_t i) {
        results[i] = generate(rq, k, (*glyphs)[i], texture_width, texture);
    });
    bool all_same = true;
    for (size_t i = 0; i < glyphs->size(); i++) {
        bake_glyph &g = (*glyphs)[i];
        if (results[i] == generated::no_field) {  // as a space; its packed place stays zero
            g.width = g.height = g.origin_x = g.origin_y = 0;
            g.atlas_x = g.atlas_y = 0;
        }
        all_same = all_same && results[i] != generated::other_box;
    }
    return all_same;
}
