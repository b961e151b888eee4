// Junction correction: the alternative to the clash pass that repairs only
// the channels drawing a false edge between texels.
//
// Where strokes meet at a concave junction, a channel of one texel can sit on
// the other side of the outline from its neighbour's while the true outline
// is far away: interpolated, the median then crosses the outline value in the
// middle of a stroke or of the background, a hole or a notch. The pass tests
// points inside the texel cells whose texels' channels disagree, against the
// outline itself (inside by nonzero winding, distance to the nearest edge).
// Where the drawn side is wrong farther than a set share of a texel from the
// outline, it sets one channel of one texel of the cell to that texel's
// median or mirrors it across the outline value. A repair is kept only when
// no tested point of the four cells around the texel gets worse, and when
// no more tested points of the cells near a convex corner of the outline,
// those nearer than the share included, are drawn on the other side of the
// outline than before: the channels that keep a corner sharp keep its
// shape. Concave corners are where strokes meet and the false edges lie, so
// repairs stay free there. The rounds run first with a wide share (deep
// false edges), then with a narrow one (shallow notches at junctions).
#ifndef MSDF_JUNCTION_H
#define MSDF_JUNCTION_H

#include <stddef.h>
#include <stdint.h>

#include "msdf.h"

typedef struct msdf_Contour msdf_Contour;

// Which correction runs after the field: the clash pass (the default) or
// junction correction.
typedef enum msdf_Correction {
    msdf_clashPass = 0,
    msdf_junctionPass = 1
} msdf_Correction;

// msdf_genGlyph with the given correction; with msdf_clashPass the same
// result, bit for bit.
int msdf_genGlyphCorrected(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                           uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc,
                           msdf_Correction correction);

// The work of one generation with junction correction, in work units
// (stages.h): the field's, the pass's and the pass's budget, and whether
// the pass ran to its end (1) or stopped at its budget (0).
typedef struct msdf_JunctionReport {
    uint64_t field_work;
    uint64_t junction_work;
    uint64_t junction_budget;
    int finished;
} msdf_JunctionReport;

// msdf_genGlyphCorrected that also fills *report (all zeros, finished 0,
// when the glyph is refused or has no contours, or the clash pass runs).
int msdf_genGlyphReporting(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                           uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc,
                           msdf_Correction correction, msdf_JunctionReport *report);

// The pass itself, on the bitmap the field stage wrote (rows top first, as
// g places them), with the glyph's coloured contours. inside_above is 1 when
// values above 0.5 lie inside (the field before the orientation mend of a
// clockwise outline), 0 when values below 0.5 do.
void msdf_correctJunctions(float *bitmap, const msdf_Geometry *g, float scale,
                           const msdf_Contour *contours, size_t contour_count, int inside_above,
                           const msdf_AllocCtx *ctx);

// The pass within a budget of work units (stages.h; its distances, windings,
// drawn test points and corner cells counted). msdf_correctJunctions is
// this with a budget of msdf_workLimit. When the work passes the budget the
// pass stops where it is: the repairs it has finished stay, the one it was
// trying is undone, and every other texel keeps the field stage's value (no
// clash pass runs instead), so the result depends on the glyph and the
// budget alone. Returns 1 when the pass ran to its end, 0 when it stopped;
// *work receives the units counted (past the budget by at most one step).
int msdf_correctJunctionsWithin(float *bitmap, const msdf_Geometry *g, float scale,
                                const msdf_Contour *contours, size_t contour_count,
                                int inside_above, const msdf_AllocCtx *ctx, uint64_t budget,
                                uint64_t *work);

#endif
