// The shader contract: the texel buffer's size, the tile geometry, and the
// distance range and outline value of the stored bytes, all as the atlas
// stores them.
#include "font.h"

#include "draw_private.h"
#include "texel.h"

// Field value of the outline (the generator stores 0.5 + distance / range)
// and the shape unit, font units per generator unit.
static const float field_outline = 0.5f;
static const float units_per_shape_unit = 64.0f;

// The ramp of the texel conversion, as a function of the field value c:
// bytes 0 to 255 cover normalised values ts to te, normalised = (c + s) /
// (s + s). So they span (te - ts) * 2s field values, and a field value sits
// at (normalised - ts) / ta on the 0-to-1 byte scale, before truncation.
static float ramp_field_span(const texel_ramp *k)
{
    return (k->te - k->ts) * (k->s + k->s);
}

static float ramp_position(float c, const texel_ramp *k)
{
    return ((c + k->s) / (k->s + k->s) - k->ts) / k->ta;
}

int font_get_shader_params(const font_atlas *atlas, font_shader_params *params)
{
    if (!font_is_loaded(atlas) || !params)
        return -1;
    texel_ramp k = texel_ramp_for_tile((float)glyph_w);
    params->texels_width = atlas->width;
    params->texels_height = atlas_rows;
    params->tile_size = glyph_w;
    params->border = glyph_border;
    params->atlas_text_height = (float)glyph_h;
    params->units_to_texels = atlas->priv.scale;
    // One field unit is a distance of glyph_range shape units.
    params->range_units = ramp_field_span(&k) * glyph_range * units_per_shape_unit;
    params->range_texels = params->range_units * atlas->priv.scale;
    params->edge_value = ramp_position(field_outline, &k);
    float nearer_end = fminf(params->edge_value, 1.0f - params->edge_value);
    params->min_screen_range = 0.5f / nearer_end;
    return 0;
}
