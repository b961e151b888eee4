// Which tiles changed since a renderer last asked, so that it uploads only
// those.
#include "font.h"

#include "draw_private.h"

static const unsigned int tiles_per_word = 64;

void font_note_tile_written(font_atlas *atlas, unsigned int n)
{
    // Tile 70 is bit 6 of word 1. Setting a bit twice changes nothing, so a tile rewritten between
    // two calls is reported once.
    atlas->changed_tiles[n / tiles_per_word] |= (uint64_t)1 << (n % tiles_per_word);
}

size_t font_take_changed_tiles(font_atlas *atlas, font_tile_rect *rects, size_t capacity)
{
    if (!font_is_loaded(atlas) || (!rects && capacity > 0))
        return 0;
    font_shader_params p;
    font_get_shader_params(atlas, &p);
    uint32_t tiles_per_row = p.texels_width / p.tile_size;
    size_t changed = 0;
    for (unsigned int n = 0; n < cache_slots; n++) {
        uint64_t bit = (uint64_t)1 << (n % tiles_per_word);
        uint64_t *word = &atlas->changed_tiles[n / tiles_per_word];
        if (!(*word & bit))
            continue;
        // With capacity 0 this never holds, so null rects are not touched and the call only
        // counts, clearing no bit.
        if (changed < capacity) {
            // At 256 tiles per row, tile 300 gives x = 44 * 32 = 1408 and y = 1 * 32 = 32.
            rects[changed] = {(n % tiles_per_row) * p.tile_size, (n / tiles_per_row) * p.tile_size, p.tile_size,
                              p.tile_size, n};
            *word &= ~bit;
        }
        changed++;
    }
    return changed;
}
