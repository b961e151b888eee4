// The stages of one msdf_genGlyph call, each a function of its own so that
// the entry reads as the list of stages and tests can drive any one stage.
// Their numbers are those of the list in msdf.h.
//
// Everything here lives inside one generator call: records point into
// blocks obtained from the call's allocator context and nothing survives the
// call except the bitmap. Units: the shape is in font units / 64; the bitmap
// holds 0.5 + signed distance / range per channel (above 0.5 inside).
#ifndef MSDF_STAGES_H
#define MSDF_STAGES_H

#include <stddef.h>
#include <stdint.h>

#include "msdf.h"
#include "numerics.h"

// --- Records -------------------------------------------------------------

// Vertex range [start, end) of one contour in the outline vertex array.
typedef struct msdf_Indices {
    size_t start;
    size_t end;
} msdf_Indices;

// One contour: its segments in outline order, in a block of the context.
typedef struct msdf_Contour {
    msdf_EdgeSegment *edges;
    size_t edge_count;
} msdf_Contour;

// Nearest edge found so far for one channel; near_edge does not own the edge.
typedef struct msdf_EdgePoint {
    msdf_signedDistance min_distance;
    const msdf_EdgeSegment *near_edge;
    double near_param;
} msdf_EdgePoint;

// Three channel distances and their median, of one contour or of a texel.
typedef struct msdf_MultiDistance {
    double r;
    double g;
    double b;
    double med;
} msdf_MultiDistance;

// A texel whose channels clash with a neighbour's; y is the storage row.
typedef struct msdf_Clash {
    int x;
    int y;
} msdf_Clash;

// --- Allocator context ---------------------------------------------------

// alloc is called unconditionally; a context without free releases nothing.
static inline void *msdf_obtain(const msdf_AllocCtx *ctx, size_t size)
{
    return ctx->alloc(size, ctx->ctx);
}

static inline void msdf_release(const msdf_AllocCtx *ctx, void *block)
{
    if (ctx->free)
        ctx->free(block, ctx->ctx);
}

// The context of the call: a copy of the given one, or malloc/free.
msdf_AllocCtx msdf_callContext(const msdf_AllocCtx *given);

// --- The entry (generate.cpp) -------------------------------------------

// Which evaluation stage 11 uses: the culled one, or the reference that
// measures every edge from every texel (for tests and benchmarks).
typedef enum msdf_FieldEvaluation {
    msdf_fieldCulled,
    msdf_fieldEveryEdge
} msdf_FieldEvaluation;

// msdf_genGlyph with the given evaluation of stage 11.
int msdf_genGlyphEvaluating(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                            uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc,
                            msdf_FieldEvaluation evaluation);

// Edges of all contours.
size_t msdf_edgeCount(const msdf_Contour *contours, size_t contour_count);
// The work limit of a glyph drawn at scale (pixels per font unit) from a
// font whose line height is line_height font units: msdf_workLimit at a
// 32-pixel line height or less, growing with the square of the line's
// pixels above it, as the texels do.
uint64_t msdf_workLimitAt(float scale, int line_height);
// 1 when a glyph of these contours and this bitmap is within the limits
// that can be judged before its field: at most msdf_maxEdges edges, and
// texels x (msdf_workTexel + contours x msdf_workContour), work the culled
// evaluation spends whatever the outline, within work_limit.
int msdf_withinLimits(const msdf_Geometry *g, const msdf_Contour *contours, size_t contour_count,
                      uint64_t work_limit);

// --- Shape construction (shape.cpp) --------------------------------------

// Number of contours: the vertices of kind move.
size_t msdf_countContours(const stbtt_vertex *verts, int num_verts);
// A font-unit coordinate in shape units (v / 64, through double).
float msdf_shapeUnits(stbtt_vertex_type v);
// The vertex range of every contour, in a block of contour_count entries.
msdf_Indices *msdf_contourRanges(const stbtt_vertex *verts, int num_verts, size_t contour_count,
                                 const msdf_AllocCtx *ctx);
// The white edge segments of every contour, in shape units; one edge block
// per contour with room for its vertex count.
msdf_Contour *msdf_buildContours(const stbtt_vertex *verts, const msdf_Indices *ranges,
                                 size_t contour_count, const msdf_AllocCtx *ctx);

// --- Edge colouring (coloring.cpp) ---------------------------------------

// 1 when turning from unit direction a to unit direction b is a corner.
int msdf_isCorner(const float *a, const float *b, double threshold);
// Next colour after *color, avoiding a lone channel shared with banned.
void msdf_switchColor(msdf_edgeColor *color, uint64_t *seed, msdf_edgeColor banned);
// First, middle and last third of e, each of e's kind and colour.
void msdf_edgeSplit(const msdf_EdgeSegment *e, msdf_EdgeSegment *p1, msdf_EdgeSegment *p2,
                    msdf_EdgeSegment *p3);
void msdf_linearSplit(const msdf_EdgeSegment *e, msdf_EdgeSegment *p1, msdf_EdgeSegment *p2,
                      msdf_EdgeSegment *p3);
void msdf_quadraticSplit(const msdf_EdgeSegment *e, msdf_EdgeSegment *p1, msdf_EdgeSegment *p2,
                         msdf_EdgeSegment *p3);
void msdf_cubicSplit(const msdf_EdgeSegment *e, msdf_EdgeSegment *p1, msdf_EdgeSegment *p2,
                     msdf_EdgeSegment *p3);
// Positions of the edges of c at whose start a corner lies, in increasing
// order, into corners; returns their number.
int msdf_findCorners(int *corners, const msdf_Contour *c, double crossthreshold);
// Colours the edges of c from its corner list; a single-corner contour of
// one or two edges is replaced by its thirds (a new block of seven slots).
void msdf_colorContour(msdf_Contour *c, const int *corners, int cornerIndex, uint64_t *seed,
                       const msdf_AllocCtx *ctx);
// Stage 8: corners and colours of every contour, seed 0 for the glyph.
void msdf_colorEdges(msdf_Contour *contours, size_t contour_count, const msdf_AllocCtx *ctx);
// Stage 9: every contour still made of one edge becomes its three thirds.
void msdf_splitSingleEdges(msdf_Contour *contours, size_t contour_count,
                           const msdf_AllocCtx *ctx);

// --- Distance field (field.cpp) ------------------------------------------

// (b.x - a.x) * (a.y + b.y) in float; summed around a polygon it is
// positive for a clockwise run (y up).
double msdf_shoelace(const float *a, const float *b);
// The shoelace total whose sign is the contour's winding; 0 without edges.
double msdf_contourArea(const msdf_Contour *c);
// Stage 10: +1, -1 or 0 per contour, in a block of contour_count ints.
int *msdf_windings(const msdf_Contour *contours, size_t contour_count, const msdf_AllocCtx *ctx);
// The combined channel distances at sample point p; contour_sd is scratch
// room for one record per contour.
msdf_MultiDistance msdf_sampleDistance(const float *p, const msdf_Contour *contours,
                                       size_t contour_count, const int *windings,
                                       msdf_MultiDistance *contour_sd);
// Stage 11: every texel of bitmap; returns the per-contour distance block.
msdf_MultiDistance *msdf_evaluateField(float *bitmap, const msdf_Geometry *g, float scale,
                                       float range, const msdf_Contour *contours,
                                       size_t contour_count, const int *windings,
                                       const msdf_AllocCtx *ctx);

// --- Culled distance field (field_culled.cpp) ----------------------------

// Stage 11 as msdf_genGlyph runs it: the field of msdf_evaluateField, bit
// for bit, measuring only the edges that can be nearest at each texel. Same
// contract, same single block obtained for a glyph of up to 256 edges with
// a channel and 64 contours.
msdf_MultiDistance *msdf_evaluateFieldCulled(float *bitmap, const msdf_Geometry *g, float scale,
                                             float range, const msdf_Contour *contours,
                                             size_t contour_count, const int *windings,
                                             const msdf_AllocCtx *ctx);

// The work of the culled evaluation, in units of about a nanosecond of
// one thread of this machine: what each exact measurement, each edge
// considered for a region's list, each contour at a texel, each
// candidate's box test and each texel costs.
enum {
    msdf_workLine = 45,
    msdf_workQuadratic = 90,
    msdf_workCubic = 450,
    msdf_workListing = 30,
    msdf_workContour = 80,
    msdf_workBoxTest = 2,
    msdf_workTexel = 120,
};

// msdf_evaluateFieldCulled that counts its work into *work and stops after
// the texel at which it passes work_limit, leaving the bitmap incomplete.
// A glyph whose tables do not fit on the stack takes one more block of the
// context, released before the call returns. A glyph that the reference
// evaluates instead (no texels, or more than 65,536 edges with a channel)
// counts no work.
msdf_MultiDistance *msdf_evaluateFieldCulledWithin(float *bitmap, const msdf_Geometry *g,
                                                   float scale, float range,
                                                   const msdf_Contour *contours,
                                                   size_t contour_count, const int *windings,
                                                   const msdf_AllocCtx *ctx, uint64_t work_limit,
                                                   uint64_t *work);

// --- Clash correction (clash.cpp) ----------------------------------------

// 1 when texel a clashes with its neighbour b (not symmetric).
int msdf_pixelClash(const float *a, const float *b, double threshold);
// Records, in storage order, every texel that clashes with a neighbour.
size_t msdf_detectClashes(msdf_Clash *clashes, const float *bitmap, int w, int h, double tx,
                          double ty);
// Sets the three channels of every recorded texel to their median.
void msdf_medianClashes(float *bitmap, int w, const msdf_Clash *clashes, size_t cindex);
// Stage 13: detection and correction with a clash list of its own.
void msdf_correctClashes(float *bitmap, int w, int h, float scale, float range,
                         const msdf_AllocCtx *ctx);

// --- Outline orientation (orientation.cpp) -------------------------------

// Sum over the contours of msdf_contourArea: negative when the outer
// contours run counter-clockwise (CFF outlines), which inverts the field.
double msdf_outlineOrientation(const msdf_Contour *contours, size_t contour_count);
// Every float v of the bitmap becomes 1 - v.
void msdf_invertField(float *bitmap, int w, int h);

#endif
