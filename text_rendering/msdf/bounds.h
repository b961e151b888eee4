// Bounds of the exact distance to an edge, for the culled field evaluation.
//
// The culled evaluation leaves an edge out at a sample point when a lower
// bound of the edge's exact distance magnitude there exceeds an upper bound
// of the nearest one. "Exact" means what the distance functions of
// distance.cpp return, rounding included, not the true distance.
//
// Lower bounds (hold at one sample point):
//   - the distance to the box of the edge's control points, which holds the
//     curve;
//   - the distance to the chord of each piece (a line is one piece, a
//     quadratic two halves, a cubic four quarters) less how far that piece
//     strays from its chord, its bulge.
// Upper bounds (hold over a region of sample points, given as its centre
// and half its diagonal), the edge's reach:
//   - a line: its distance from the centre, plus the half diagonal;
//   - a curve: its distance function returns at most its distance to the
//     points it always measures (the end points, and a cubic's search starts
//     at 1/4, 1/2, 3/4), so the least of those from the centre, plus the
//     half diagonal.
//
// Slack. The exact functions measure float lengths to float points that lie
// on the curve up to rounding, so every bound is widened (msdf_widened): by
// a relative slack and an absolute one, a fraction of the glyph's largest
// coordinate (msdf_glyphSlack), each far larger than that rounding. A
// lower bound L and an upper bound U are used as "L <= widened(U)".
#ifndef MSDF_BOUNDS_H
#define MSDF_BOUNDS_H

#include <math.h>
#include <stddef.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "stages.h"

enum { msdf_pieceCapacity = 4 };

// Rounding in the exact functions stays below a thousandth of either slack.
static const double msdf_relativeSlack = 0x1p-15;
static const double msdf_magnitudeSlack = 0x1p-14;

typedef struct msdf_Box {
    float x0, y0, x1, y1;
} msdf_Box;

// The edge cut into pieces, each near its chord; a type without distance
// has none. Each chord's direction and squared length are kept in double,
// as the distance to the chord computes them, so that a test per sample
// point does not recompute them.
typedef struct msdf_Pieces {
    int count;
    float joint[msdf_pieceCapacity + 1][2];  // piece k runs from joint k to joint k + 1
    float bulge[msdf_pieceCapacity];         // how far piece k strays from its chord
    double chord[msdf_pieceCapacity][2];     // joint k + 1 - joint k
    double chord2[msdf_pieceCapacity];       // its squared length
} msdf_Pieces;

// A region of sample points: its centre and half its diagonal, in double.
typedef struct msdf_Reach {
    double cx, cy, half_diagonal;
} msdf_Reach;

// 1 for a line, quadratic or cubic: the types with a distance function.
int msdf_hasDistance(const msdf_EdgeSegment *e);

// An upper bound of an exact magnitude near distance, widened by the
// relative slack and the absolute slack given.
static inline double msdf_widened(double distance, double slack)
{
    return (distance + slack) * (1.0 + msdf_relativeSlack);
}

// The squared box distance beyond which an edge cannot come within u.
static inline double msdf_cullingLimit(double u, double slack)
{
    double w = msdf_widened(u, slack);
    return w * w;
}

// The absolute slack of a glyph: a fraction of the largest coordinate of any
// control point or of the sample points' box.
double msdf_glyphSlack(const msdf_Contour *contours, size_t contour_count,
                       const msdf_Box *all_samples);

// The box of e's control points; unbounded for a type without distance.
msdf_Box msdf_controlBox(const msdf_EdgeSegment *e);
// Squared distance between two boxes (0 when they meet), in float; inline,
// as the lists test every edge with it.
static inline float msdf_boxDistance2(const msdf_Box *a, const msdf_Box *b)
{
    float x = a->x0 - b->x1 > b->x0 - a->x1 ? a->x0 - b->x1 : b->x0 - a->x1;
    float y = a->y0 - b->y1 > b->y0 - a->y1 ? a->y0 - b->y1 : b->y0 - a->y1;
    float dx = x > 0.0f ? x : 0.0f, dy = y > 0.0f ? y : 0.0f;
    return dx * dx + dy * dy;
}

// msdf_boxDistance2's operations without a branch, x and y side by side:
// each "larger of" is the first operand when it is greater, else the
// second, as maxps selects; the sum is x's square plus y's.
static inline float msdf_boxDistance2Selecting(const msdf_Box *a, const msdf_Box *b)
{
#ifdef __SSE2__
    // Lanes 0 and 1: x and y; a box's four floats are x0, y0, x1, y1.
    static_assert(sizeof(msdf_Box) == 4 * sizeof(float), "a box is one vector");
    __m128 va = _mm_loadu_ps(&a->x0), vb = _mm_loadu_ps(&b->x0);
    __m128 first = _mm_sub_ps(va, _mm_movehl_ps(vb, vb));   // a0 - b1
    __m128 second = _mm_sub_ps(vb, _mm_movehl_ps(va, va));  // b0 - a1
    __m128 d = _mm_max_ps(_mm_max_ps(first, second), _mm_setzero_ps());
    __m128 d2 = _mm_mul_ps(d, d);
    return _mm_cvtss_f32(_mm_add_ss(d2, _mm_shuffle_ps(d2, d2, _MM_SHUFFLE(1, 1, 1, 1))));
#else
    return msdf_boxDistance2(a, b);
#endif
}

// Squared distance from (px, py) to the segment from a along ab, of squared
// length len2; a zero-length segment is its point.
static inline double msdf_chordDistance2(double px, double py, double ax, double ay, double abx,
                                         double aby, double len2)
{
    double aqx = px - ax, aqy = py - ay;
    double t = len2 > 0 ? (aqx * abx + aqy * aby) / len2 : 0.0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double dx = aqx - t * abx, dy = aqy - t * aby;
    return dx * dx + dy * dy;
}

// msdf_chordDistance2 with the parameter's clamp as two selects, first
// against 0 then against 1 (maxsd and minsd keep a NaN and a -0 as the
// nested test does): the same value with no branch, for loops whose clamp
// goes either way from edge to edge.
static inline double msdf_chordDistance2Selecting(double px, double py, double ax, double ay,
                                                  double abx, double aby, double len2)
{
    double aqx = px - ax, aqy = py - ay;
    double t = len2 > 0 ? (aqx * abx + aqy * aby) / len2 : 0.0;
#ifdef __SSE2__
    t = _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(1.0), _mm_max_sd(_mm_setzero_pd(), _mm_set_sd(t))));
#else
    t = 0.0 > t ? 0.0 : t;
    t = 1.0 < t ? 1.0 : t;
#endif
    double dx = aqx - t * abx, dy = aqy - t * aby;
    return dx * dx + dy * dy;
}

// The same to the segment from a to b.
static inline double msdf_segmentDistance2(double px, double py, double ax, double ay, double bx,
                                           double by)
{
    double abx = bx - ax, aby = by - ay;
    return msdf_chordDistance2(px, py, ax, ay, abx, aby, abx * abx + aby * aby);
}

// e's pieces, their bulges widened by the relative slack.
msdf_Pieces msdf_cutIntoPieces(const msdf_EdgeSegment *e);
// The chord distance a pieces test takes: msdf_chordDistance2 or its
// selecting form.
typedef double (*msdf_ChordDistance2)(double px, double py, double ax, double ay, double abx,
                                      double aby, double len2);

// 1 when (x, y) lies farther than reach plus its bulge from every piece's
// chord by chord_distance2, so the edge is beyond reach; 0 for an edge
// without pieces. chord_distance2 is a constant at each call, so it folds.
static inline __attribute__((always_inline)) int msdf_piecesBeyondBy(
    const msdf_Pieces *pieces, double x, double y, double reach,
    msdf_ChordDistance2 chord_distance2)
{
    if (pieces->count == 0)
        return 0;
    for (int k = 0; k < pieces->count; k++) {
        double within = reach + (double)pieces->bulge[k];
        const float *a = pieces->joint[k];
        const double *ab = pieces->chord[k];
        if (chord_distance2(x, y, a[0], a[1], ab[0], ab[1], pieces->chord2[k]) <= within * within)
            return 0;
    }
    return 1;
}

static inline int msdf_piecesBeyond(const msdf_Pieces *pieces, double x, double y, double reach)
{
    return msdf_piecesBeyondBy(pieces, x, y, reach, msdf_chordDistance2);
}

// The same with the clamps as selects, for the lists, which test every
// edge from a region's centre.
static inline int msdf_piecesBeyondSelecting(const msdf_Pieces *pieces, double x, double y,
                                             double reach)
{
    return msdf_piecesBeyondBy(pieces, x, y, reach, msdf_chordDistance2Selecting);
}

// The centre and half diagonal of a box of sample points.
msdf_Reach msdf_regionReach(const msdf_Box *region);

// Squared distance from the region's centre to q.
static inline double msdf_centreDistance2(const msdf_Reach *r, const float *q)
{
    double dx = (double)q[0] - r->cx, dy = (double)q[1] - r->cy;
    return dx * dx + dy * dy;
}

// A reach from d2, a squared distance from the region's centre: the root is
// monotonic, so the root of the least d2 of several points is the least of
// their roots, and a reach never falls as d2 grows.
static inline double msdf_reachFrom(const msdf_Reach *r, double d2)
{
    return sqrt(d2) + r->half_diagonal;
}

// A line's squared distance from the centre, whose reach is the line's,
// from its one piece, whose chord is the line's segment computed as
// msdf_segmentDistance2 computes it; the clamp by selects, as the centre
// falls beside the line or beyond an end from edge to edge.
static inline double msdf_lineCentreDistance2(const msdf_Reach *r, const msdf_Pieces *line)
{
    const float *a = line->joint[0];
    return msdf_chordDistance2Selecting(r->cx, r->cy, a[0], a[1], line->chord[0][0],
                                        line->chord[0][1], line->chord2[0]);
}

// The same of a quadratic from its pieces, whose first and last joints are
// its end points.
static inline double msdf_quadraticCentreDistance2(const msdf_Reach *r,
                                                   const msdf_Pieces *quadratic)
{
    double start = msdf_centreDistance2(r, quadratic->joint[0]);
    double end = msdf_centreDistance2(r, quadratic->joint[quadratic->count]);
    return end < start ? end : start;
}

// An upper bound, before widening, of e's exact magnitude from any point of
// the region; starts, when not null, are a cubic's points at i / 4 (i = 0
// to 4) as its distance function computes them. Infinite for a type without
// distance. msdf_edgeCentreDistance2: the squared distance from the centre
// it comes from (msdf_reachFrom).
double msdf_edgeReach(const msdf_Reach *r, const msdf_EdgeSegment *e, const msdf_Vec2 *starts);
double msdf_edgeCentreDistance2(const msdf_Reach *r, const msdf_EdgeSegment *e,
                                const msdf_Vec2 *starts);

#endif
