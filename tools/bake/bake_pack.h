// Packing the glyph boxes of a bake into one texture.
//
// Boxes go in tallest first onto a skyline (the lowest free top edge across
// the texture), each at the place where its bottom lands highest up, ties
// to the left. The texture is the first of 1 x 1, 2 x 1, 2 x 2, 4 x 2, ...
// (power-of-two squares and 2:1 rectangles, wider than tall, by area) up
// to max_side x max_side that holds every box. A gutter of one empty texel
// (all channels 0) lies right of and below every box: linear filtering at a
// quad's edge reaches one texel past the box, and mixing the channels of a
// neighbour's texel with its own would make a false median there, while
// mixing with zeros only lowers it.
#ifndef BAKE_PACK_H
#define BAKE_PACK_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "bake.h"

static const uint32_t bake_max_atlas_side = 4096;
static const uint32_t bake_gutter = 1;  // empty texels right of and below each box

struct bake_packing {
    bool fits;               // every box placed
    uint32_t width, height;  // texels, when fits
    size_t fitting;          // boxes placed in the largest texture, when not
    size_t boxes;            // glyphs with a box (width and height above 0)
};

// Sets atlas_x, atlas_y of every glyph with a box, when they all fit in
// max_side x max_side (a power of two); the glyphs are untouched otherwise.
bake_packing bake_pack(std::vector<bake_glyph> *glyphs, uint32_t max_side);

#endif
