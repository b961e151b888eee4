// textrender-bake: an MSDF atlas baked ahead of time, for engines that load a
// texture and a metrics file instead of generating glyphs at run time.
//
// A bake reads one font through the module's checks, generates the field of
// every requested glyph with the module's generator at the scale of the
// requested text height (the atlas's stbtt_ScaleForPixelHeight), converts
// each field into RGB bytes, packs the glyph boxes into one texture and
// writes PREFIX.png, PREFIX.json and PREFIX.fnt.
//
// Units: "px" are pixels of the baked text height (--size), which are also
// the texels of the baked texture; font units are the font's own; "em" is
// font units / units per em. Plane positions are y up from the glyph origin
// on the baseline; texture positions are y down from the top row.
//
// The records here are plain data shared by the steps (bake_fields,
// bake_pack, the writers, bake_run). Boxes are measured first and packed,
// and only then are the fields generated, each straight into its place in
// the texture: a set that cannot fit is refused before any field is made.
#ifndef BAKE_H
#define BAKE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "font.h"

// What the font says about itself, in font units.
struct bake_font_metrics {
    std::string name;    // full name from the name table, else the family
    std::string family;  // family name, else the full name
    int units_per_em;
    int ascent;          // hhea, above the baseline (positive)
    int descent;         // hhea, below the baseline (negative)
    int line_gap;
};

// One baked glyph. A glyph without contours (the space) has width and
// height 0 and no texels; it still has its advance.
struct bake_glyph {
    uint32_t codepoint;
    int index;          // glyph index in the font
    int advance;        // font units
    int width, height;  // texels of its box, border included
    // Texel (i, j) of the box, j counted from its top row, samples the point
    // (origin_x + i, origin_y + height - 1 - j) px from the glyph origin.
    int origin_x, origin_y;
    uint32_t atlas_x, atlas_y;  // the box's top-left texel in the texture
};

// A kerning adjustment between two baked glyphs, in font units.
struct bake_kerning_pair {
    uint32_t first, second;  // code points
    int amount;
};

// Everything one bake writes.
struct bake_set {
    float size_px;     // text height (ascent - descent) in px
    // As the runtime atlas's options: range_in_pixels 1, range_px (the
    // distance bytes 0 to 255 span, px), border (texels around every
    // outline box), junction_correction; fit_tile 0 (no tiles here).
    font_options options;
    float range_texels;  // bytes 0 to 255 span this many texels, as converted
    float edge_value;    // byte / 255 on the outline
    float scale;       // px per font unit
    bake_font_metrics metrics;
    std::vector<bake_glyph> glyphs;  // ascending code points
    std::vector<bake_kerning_pair> kerning;
    uint32_t atlas_width, atlas_height;   // texels
    std::vector<unsigned char> atlas;     // RGB, atlas_width * atlas_height
};

// The box of a glyph's texels in px from its origin, y up: texel centres
// sample whole-pixel points, so the box reaches half a texel beyond them.
struct bake_plane_box {
    double left, bottom, right, top;
};

static inline bake_plane_box bake_plane_of(const bake_glyph &g)
{
    return bake_plane_box{g.origin_x - 0.5, g.origin_y - 0.5, g.origin_x + g.width - 0.5,
                          g.origin_y + g.height - 0.5};
}

#endif
