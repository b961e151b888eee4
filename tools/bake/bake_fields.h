// Field generation for a bake: every requested glyph through the module's
// generator, on several threads, without the glyph cache, each field
// converted into RGB bytes as soon as it is made.
//
// The fields are the runtime atlas's own: the same generator call with the
// atlas's field range at the scale of the baked size, and the correction
// pass the options choose. They become bytes through the atlas options'
// conversion in pixels (font_convert), so that bytes 0 to 255 span
// options.range_px pixels centred on the outline (value 0.5, byte 127.5):
// a bake at 32 px holds, glyph for glyph, the bytes of a runtime atlas
// with the same options.
#ifndef BAKE_FIELDS_H
#define BAKE_FIELDS_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "bake.h"
#include "bake_font.h"
#include "font_options.h"

// Texels around a glyph's outline box for a range of range_px: half the
// range, where the bytes reach 0, and one more for the generator's
// whole-texel placement of the box.
uint32_t bake_border_for_range(float range_px);

// What measuring left out, by cause.
struct bake_skipped {
    size_t not_in_font = 0;  // code points the font maps to no glyph
    size_t refused = 0;      // glyphs the checks keep the reader away from
};

struct bake_field_request {
    const bake_font *font;
    float scale;           // px per font unit
    font_options options;  // range_px, border and correction as in bake_set
    unsigned threads;  // at least 1
    // Called on the calling thread about ten times a second while fields
    // are generated, with the number of glyphs done; may be empty.
    std::function<void(size_t done, size_t total)> progress;
};

// The glyph of every code point (ascending) that the font maps and the
// checks accept, in code point order, with its box and placement as the
// generator will make them (0 x 0 for a glyph without contours); atlas_x and
// atlas_y are left 0.
std::vector<bake_glyph> bake_measure_glyphs(const bake_field_request &request,
                                            const std::vector<uint32_t> &codes, bake_skipped *skipped);

// Generates every glyph's field and writes its bytes at its atlas place in
// texture (RGB, texture_width texels a row). A glyph the generator makes no
// field for (contours without an edge, or past the generator's work limit)
// becomes empty, 0 x 0 with its advance, as the runtime atlas caches it; its
// packed place stays zero. False when the generator's bitmap differs from
// the measured box (nothing of that glyph is written).
bool bake_generate_fields(const bake_field_request &request, std::vector<bake_glyph> *glyphs,
                          uint32_t texture_width, unsigned char *texture);

#endif
