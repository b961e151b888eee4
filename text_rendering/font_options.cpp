// Atlas options: the defaults, the quality preset, their checks, and what
// they mean for a glyph's border and for the conversion of its field into
// texel bytes.
//
// Index: presets and checks; conversion; border; atlas hooks.
#include "font_options.h"

#include <math.h>

#include <stb_truetype.h>

#include "font_private.h"

// Holds an atlas's options from the caller's choice to the bytes of a texel. Options are accepted
// only before loading; font_options_fix then settles them and records the range and edge value
// that follow from them. Later calls derive the conversion and each glyph's border from that
// record again, so it must not change once loaded. The functions that compute these take plain
// values, and the atlas hooks merely supply the atlas's own scale, glyph_range and tile side.
static const float max_range_px = 64.0f;
static const uint32_t max_border = 16;
static const uint32_t min_fitted_border = 1;
static const float quality_range_px = 4.0f;
static const uint32_t quality_border = 2;
static const float shape_units_per_font_unit = 1.0f / 64.0f;

// --- Presets and checks -------------------------------------------------------

void font_options_specified(font_options *options)
{
    *options = font_options{0, quality_range_px, glyph_border, 0, 0};
}

void font_options_quality(font_options *options)
{
    *options = font_options{1, quality_range_px, quality_border, 1, 1};
}

static bool is_flag(int v)
{
    return v == 0 || v == 1;
}

// range_px is checked only when range_in_pixels is 1; otherwise any value passes, since the ramp
// ignores it.
static bool options_valid(const font_options *o)
{
    if (!is_flag(o->range_in_pixels) || !is_flag(o->fit_tile) || !is_flag(o->junction_correction))
        return false;
    if (o->border < 1 || o->border > max_border)
        return false;
    // Written so that NaN fails too.
    return !o->range_in_pixels || (o->range_px > 0.0f && o->range_px <= max_range_px);
}

int font_set_options(font_atlas *atlas, const font_options *options)
{
    // A refusal leaves the atlas as it was. After loading, new options would disagree with the
    // recorded range_texels and edge_value.
    if (!atlas || !options || font_is_loaded(atlas) || !options_valid(options))
        return -1;
    atlas->options = *options;
    atlas->options_set = 1;
    return 0;
}

void font_get_options(const font_atlas *atlas, font_options *options)
{
    if (!atlas || !options)
        return;
    // A loaded atlas may have options_set 0, yet font_options_fix has filled its options.
    if (atlas->options_set || font_is_loaded(atlas))
        *options = atlas->options;
    else
        font_options_specified(options);
}

// --- Conversion ---------------------------------------------------------------

float font_pixels_per_value(float scale, float field_range)
{
    // Dividing by 1/64 turns shape units into font units: a field_range of 0.0625 spans 4 font
    // units, which scale turns into texels.
    return field_range / shape_units_per_font_unit * scale;
}

font_conversion font_conversion_for(const font_options *options, float scale, float field_range)
{
    font_conversion k;
    k.pixels = options->range_in_pixels;
    k.ramp = texel_ramp_for_tile((float)glyph_w);
    // Meaningful only with pixels 1, as range_px may be 0 otherwise; every reader of per_value
    // tests pixels first.
    k.per_value = font_pixels_per_value(scale, field_range) / options->range_px;
    return k;
}

unsigned char font_convert(const font_conversion *k, float c)
{
    if (!k->pixels)
        return texel_byte(c, &k->ramp);
    float n = 0.5f + (c - 0.5f) * k->per_value;
    if (!(n > 0.0f))  // NaN too
        return 0;
    if (n >= 1.0f)
        return 255;
    // Here n lies strictly between 0 and 1, so the cast cannot overflow; adding 0.5 rounds, and
    // the outline's 127.5 becomes 128.
    return (unsigned char)(int)(n * 255.0f + 0.5f);
}

float font_conversion_range_texels(const font_conversion *k, float scale, float field_range)
{
    // Undoes the division in font_conversion_for, giving back range_px when scale and field_range
    // are the same.
    if (k->pixels)
        return font_pixels_per_value(scale, field_range) / k->per_value;
    // The ramp spans ta of the normalised value (c + s) / (2 s).
    float span_values = k->ramp.ta * (k->ramp.s + k->ramp.s);
    return span_values * font_pixels_per_value(scale, field_range);
}

float font_conversion_edge_value(const font_conversion *k)
{
    if (k->pixels)
        return 0.5f;
    // Sends c = 0.5 through the ramp without clamping or rounding.
    float normalised = (0.5f + k->ramp.s) / (k->ramp.s + k->ramp.s);
    return (normalised - k->ramp.ts) / k->ramp.ta;
}

// --- Border -------------------------------------------------------------------

static bool fits(int ix0, int iy0, int ix1, int iy1, uint32_t border, float scale, uint32_t side)
{
    msdf_Geometry g = msdf_glyphGeometry(ix0, iy0, ix1, iy1, border, scale);
    return g.w <= (int)side && g.h <= (int)side;
}

uint32_t font_border_for_box(const font_options *options, int ix0, int iy0, int ix1, int iy1,
                             float scale, uint32_t tile_side)
{
    if (!options->fit_tile)
        return options->border;
    // Stopping at 1 also keeps the unsigned b from wrapping below 0. A border of 2 tries 2, then
    // 1.
    for (uint32_t b = options->border; b >= min_fitted_border; b--)
        if (fits(ix0, iy0, ix1, iy1, b, scale, tile_side))
            return b;
    return options->border;
}

msdf_Correction font_correction(const font_options *options)
{
    return options->junction_correction ? msdf_junctionPass : msdf_clashPass;
}

// --- Atlas hooks --------------------------------------------------------------

void font_options_fix(font_atlas *atlas)
{
    if (!atlas->options_set)
        font_options_specified(&atlas->options);
    // Needs priv.scale already set, and the options settled above.
    font_conversion k = font_atlas_conversion(atlas);
    atlas->range_texels = font_conversion_range_texels(&k, atlas->priv.scale, glyph_range);
    atlas->edge_value = font_conversion_edge_value(&k);
}

uint32_t font_glyph_border(const font_atlas *atlas, int idx)
{
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    // The refusal is tested first, so the reader never receives index -1.
    if (idx == font_glyph_refused ||
        !stbtt_GetGlyphBox(&atlas->priv.stb, idx, &ix0, &iy0, &ix1, &iy1))
        ix0 = iy0 = ix1 = iy1 = 0;
    return font_border_for_box(&atlas->options, ix0, iy0, ix1, iy1, atlas->priv.scale, glyph_w);
}

font_conversion font_atlas_conversion(const font_atlas *atlas)
{
    return font_conversion_for(&atlas->options, atlas->priv.scale, glyph_range);
}
