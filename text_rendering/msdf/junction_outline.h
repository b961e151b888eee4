// The outline as junction correction (junction.cpp) asks about it: inside
// or outside by nonzero winding, and the distance to the nearest edge up to
// a reach, at points of the area a glyph's bitmap samples.
//
// Each edge is flattened into pieces (one for a line, a fixed number for a
// curve). The pieces are listed per band of the area's rows, for the
// winding, and the edges per square bucket of the area, for the distance:
// an edge is listed in a bucket when one of its pieces, grown by the reach
// and by how far the curve can stray from the piece, comes near it. A
// question then measures only what can change its answer, so its cost
// follows the outline near the point, not the whole glyph.
//
// Every question and the building itself add their work to the record's
// counter, in the units of the field's work (stages.h: about a nanosecond
// of one thread), so that the pass can stop at a budget.
#ifndef MSDF_JUNCTION_OUTLINE_H
#define MSDF_JUNCTION_OUTLINE_H

#include <stddef.h>
#include <stdint.h>

#include "stages.h"

// Edges listed per square bucket of the area, for distances up to reach.
typedef struct msdf_JunctionBuckets {
    float reach;         // shape units
    float side;          // shape units
    int columns, rows;
    uint32_t *start;  // columns * rows + 1 offsets into edges
    uint32_t *edges;
} msdf_JunctionBuckets;

// The reaches and sides of one outline's lists, shape units, all above 0:
// a wide grid for the far questions and a fine one, with its smaller reach,
// for the many near ones.
typedef struct msdf_JunctionGrids {
    float wide_reach, wide_side;
    float fine_reach, fine_side;
    float band_height;
} msdf_JunctionGrids;

typedef struct msdf_JunctionOutline {
    const msdf_EdgeSegment **edges;  // every edge of every contour, in contour order
    size_t edge_count;
    uint32_t *first_piece;  // per edge, its first piece; edge_count + 1 entries
    float *points;          // per piece, its start and end (x0, y0, x1, y1), shape units
    float *boxes;           // per edge, the box of its control points (x0, y0, x1, y1)
    double *strays;         // per edge, how far the curve can stray from its pieces
    float origin[2];        // shape units: the area's lower left corner
    msdf_JunctionBuckets wide, fine;
    float band_height;  // shape units
    int bands;
    uint32_t *band_start;  // bands + 1 offsets into band_pieces
    uint32_t *band_pieces;
    uint64_t work;  // work units spent so far
} msdf_JunctionOutline;

// The most entries the bucket and band lists may hold together: a glyph that
// would need more is not built (as if over budget), whatever its budget, so
// that the lists' memory stays bounded too.
enum { msdf_junctionMaxEntries = 1 << 24 };

// Builds the lists for the area (x0, y0, x1, y1, shape units). Returns 1;
// or 0 with nothing obtained, when building would take more than budget
// work units or more than msdf_junctionMaxEntries entries (o->work then
// holds what it counted).
int msdf_junctionOutline(msdf_JunctionOutline *o, const msdf_Contour *contours,
                         size_t contour_count, const float *area, const msdf_JunctionGrids *grids,
                         uint64_t budget, const msdf_AllocCtx *ctx);
// Releases the blocks of a built outline.
void msdf_releaseJunctionOutline(msdf_JunctionOutline *o, const msdf_AllocCtx *ctx);

// 1 when p lies inside the flattened outline by nonzero winding. p must lie
// in the area's rows.
int msdf_junctionInside(msdf_JunctionOutline *o, const float *p);
// The distance from p to the nearest edge, shape units, or reach when none
// is nearer; reach at most the wide grid's (the fine grid answers when it
// reaches as far). p must lie in the area.
double msdf_junctionDistance(msdf_JunctionOutline *o, const float *p, double reach);

#endif
