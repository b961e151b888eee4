// The texels of one glyph's tile, for comparing atlases whose caches put
// the same glyph in different slots.
#ifndef ATLAS_TILES_H
#define ATLAS_TILES_H

#include <stdint.h>

#include <vector>

#include "font.h"

// The w x h texels of g's texture, row by row, with w and h in front.
inline std::vector<unsigned char> glyph_tile(const font_atlas *at, const font_glyph *g)
{
    uint32_t width = 0;
    const unsigned char *texels = font_texels(at, &width);
    std::vector<unsigned char> tile = {(unsigned char)g->w, (unsigned char)g->h};
    for (uint32_t y = 0; y < g->h; y++) {
        const unsigned char *row = texels + 3 * ((size_t)(g->v + y) * width + g->u);
        tile.insert(tile.end(), row, row + 3 * g->w);
    }
    return tile;
}

#endif
