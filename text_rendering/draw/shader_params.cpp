// The shader contract: the texel buffer's size, the tile geometry, and the
// distance range and outline value of the stored bytes, all as the atlas
// stores them.
#include "font.h"

#include "draw_private.h"

int font_get_shader_params(const font_atlas *atlas, font_shader_params *params)
{
    if (!font_is_loaded(atlas) || !params)
        return -1;
    params->texels_width = atlas->width;
    params->texels_height = atlas_rows;
    params->tile_size = glyph_w;
    // The atlas options' border; with fit_tile a tall glyph may have less,
    // which its record and font_glyph_offset state.
    params->border = atlas->options.border;
    params->atlas_text_height = (float)glyph_h;
    params->units_to_texels = atlas->priv.scale;
    // The conversion in effect, fixed by font_load (font_options.cpp).
    params->range_texels = atlas->range_texels;
    params->range_units = atlas->range_texels / atlas->priv.scale;
    params->edge_value = atlas->edge_value;
    float nearer_end = fminf(params->edge_value, 1.0f - params->edge_value);
    params->min_screen_range = 0.5f / nearer_end;
    return 0;
}
