// The glyph sets' shapes for the field-stage benchmarks.
#include "field_inputs.h"

const msdf_AllocCtx field_heap = {msdf__alloc, msdf__free, NULL};

// Appends the shape of one glyph to the list, taking the outline through contours, edge colours,
// single-edge splitting and windings in that order.
static void add_shape(std::vector<field_input> *inputs, glyph_set *s, int glyph)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBox(&s->stb, glyph, &x0, &y0, &x1, &y1);
    stbtt_vertex *verts = NULL;
    int n = stbtt_GetGlyphShape(&s->stb, glyph, &verts);
    field_input in;
    in.g = msdf_glyphGeometry(x0, y0, x1, y1, set_border, s->scale);
    in.scale = s->scale;
    in.contour_count = msdf_countContours(verts, n);
    // A glyph without contours adds no entry, so an index into the list need not be the glyph's
    // index in the set.
    if (in.contour_count > 0) {
        msdf_Indices *ranges = msdf_contourRanges(verts, n, in.contour_count, &field_heap);
        in.contours = msdf_buildContours(verts, ranges, in.contour_count, &field_heap);
        msdf_colorEdges(in.contours, in.contour_count, &field_heap);
        msdf_splitSingleEdges(in.contours, in.contour_count, &field_heap);
        in.windings = msdf_windings(in.contours, in.contour_count, &field_heap);
        in.bitmap.resize(3 * (size_t)in.g.w * in.g.h);
        // Only the ranges are released. The entry pushed next copies the contours and windings as
        // bare pointers, so those must stay allocated.
        msdf_release(&field_heap, ranges);
        inputs->push_back(in);
    }
    stbtt_FreeShape(&s->stb, verts);
}

std::vector<field_input> *field_inputs(int id, int size)
{
    static std::vector<field_input> inputs[set_count][set_size_count];
    static int built[set_count][set_size_count];
    if (!built[id][size]) {
        glyph_set *s = glyph_set_sized(id, size);
        for (int i = 0; i < set_glyph_count; i++)
            add_shape(&inputs[id][size], s, s->glyphs[i]);
        // Marked after the loop, so later calls return the same vector without appending the
        // glyphs again.
        built[id][size] = 1;
    }
    return &inputs[id][size];
}
