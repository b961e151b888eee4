// Field generation for a bake: every requested glyph through the module's
// generator, on several threads, without the glyph cache, each field
// converted into RGB bytes as soon as it is made.
//
// Range: the generator stores 0.5 + d / range per channel, d the signed
// distance in shape units (font units / 64). A distance of d_px pixels at
// scale s (px per font unit) is d_px / (64 s) shape units, so for the bytes
// 0 to 255 (values 0 to 1) to span range_px pixels, centred on the outline,
// the generator's range is range_px / (64 s).
#ifndef BAKE_FIELDS_H
#define BAKE_FIELDS_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "bake.h"
#include "bake_font.h"

// The generator's range argument for a range of range_px pixels at scale.
float bake_generator_range(float range_px, float scale);

// Texels around a glyph's outline box for a range of range_px: half the
// range, where the bytes reach 0, and one more for the generator's
// whole-texel placement of the box.
uint32_t bake_border_for_range(float range_px);

// One field value as a byte: 255 * value rounded, 0 below 0 and for NaN,
// 255 from 1 up. The outline (0.5) lies between bytes 127 and 128.
unsigned char bake_texel_byte(float value);

// What measuring left out, by cause.
struct bake_skipped {
    size_t not_in_font = 0;  // code points the font maps to no glyph
    size_t refused = 0;      // glyphs the checks keep the reader away from
};

struct bake_field_request {
    const bake_font *font;
    float scale;      // px per font unit
    float range_px;
    uint32_t border;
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
// texture (RGB, texture_width texels a row); false when the generator's
// bitmap differs from the measured box (nothing of that glyph is written).
bool bake_generate_fields(const bake_field_request &request, const std::vector<bake_glyph> &glyphs,
                          uint32_t texture_width, unsigned char *texture);

#endif
