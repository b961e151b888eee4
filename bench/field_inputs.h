// The shapes of a glyph set as the field stage takes them: each glyph after
// the generator's stages up to its windings, built once and kept until the
// program ends, so that a benchmark can time the field alone, or parts of it.
#ifndef FIELD_INPUTS_H
#define FIELD_INPUTS_H

#include <vector>

#include "glyph_sets.h"
#include "msdf/stages.h"

// One glyph with an outline, with a bitmap of its own.
typedef struct field_input {
    msdf_Geometry g;
    float scale;
    msdf_Contour *contours;
    size_t contour_count;
    int *windings;
    std::vector<float> bitmap;
} field_input;

// The shapes of set id at set_pixel_heights[size], built on first use.
std::vector<field_input> *field_inputs(int id, int size);

// What the shapes are allocated with.
extern const msdf_AllocCtx field_heap;

#endif
