// Bounds of the exact distance to an edge: boxes, pieces and reach (see
// bounds.h for what each bounds and why it holds).
#include "bounds.h"

#include <math.h>

#include "curve.h"
#include "distance_inline.h"

static float min_f(float a, float b)
{
    return a < b ? a : b;
}

static float max_f(float a, float b)
{
    return a > b ? a : b;
}

int msdf_hasDistance(const msdf_EdgeSegment *e)
{
    return e->type >= STBTT_vline && e->type <= STBTT_vcubic;
}

// --- Slack -------------------------------------------------------------------

static float magnitude(float v, float m)
{
    return max_f(fabsf(v), m);
}

double msdf_glyphSlack(const msdf_Contour *contours, size_t contour_count,
                       const msdf_Box *all_samples)
{
    float m = 0.0f;
    m = magnitude(all_samples->x0, magnitude(all_samples->x1, m));
    m = magnitude(all_samples->y0, magnitude(all_samples->y1, m));
    for (size_t j = 0; j < contour_count; j++)
        for (size_t k = 0; k < contours[j].edge_count; k++) {
            const msdf_EdgeSegment *e = &contours[j].edges[k];
            int points = msdf_hasDistance(e) ? e->type : 0;
            for (int i = 0; i < points; i++)
                m = magnitude(e->p[i][0], magnitude(e->p[i][1], m));
        }
    return msdf_magnitudeSlack * (double)m;
}

// --- Boxes and segments ------------------------------------------------------

msdf_Box msdf_controlBox(const msdf_EdgeSegment *e)
{
    msdf_Box b = {-INFINITY, -INFINITY, INFINITY, INFINITY};
    if (!msdf_hasDistance(e))
        return b;
    b.x0 = b.x1 = e->p[0][0];
    b.y0 = b.y1 = e->p[0][1];
    for (int i = 1; i < e->type; i++) {
        b.x0 = min_f(b.x0, e->p[i][0]);
        b.x1 = max_f(b.x1, e->p[i][0]);
        b.y0 = min_f(b.y0, e->p[i][1]);
        b.y1 = max_f(b.y1, e->p[i][1]);
    }
    return b;
}

// --- Pieces ------------------------------------------------------------------

// De Casteljau at 1/2 of one coordinate of n control points. Inline with
// n constant, its loops unroll.
static inline __attribute__((always_inline)) void split_in_half(const double *c, int n,
                                                                double *left, double *right)
{
    double w[4];
    for (int i = 0; i < n; i++)
        w[i] = c[i];
    for (int level = 0; level < n; level++) {
        left[level] = w[0];
        right[n - 1 - level] = w[n - 1 - level];
        for (int i = 0; i < n - 1 - level; i++)
            w[i] = 0.5 * (w[i] + w[i + 1]);
    }
}

// How far a curve of n (3 or 4) control points strays from its chord. A quadratic:
// B(t) - chord(t) = 2t(1 - t)(c1 - (c0 + c2) / 2), at most half of that
// vector. A cubic lies in the hull of its control points, no point of which
// is farther from the chord than the farther inner control point.
static double bulge_of(const double *x, const double *y, int n)
{
    if (n == 3) {
        double dx = x[1] - 0.5 * (x[0] + x[2]), dy = y[1] - 0.5 * (y[0] + y[2]);
        return 0.5 * sqrt(dx * dx + dy * dy);
    }
    double d1 = msdf_segmentDistance2(x[1], y[1], x[0], y[0], x[3], y[3]);
    double d2 = msdf_segmentDistance2(x[2], y[2], x[0], y[0], x[3], y[3]);
    return sqrt(d1 > d2 ? d1 : d2);
}

// Piece k: the curve of n control points x, y.
static void take_piece(msdf_Pieces *pieces, const double *x, const double *y, int n, int k)
{
    pieces->joint[k][0] = (float)x[0];
    pieces->joint[k][1] = (float)y[0];
    pieces->joint[k + 1][0] = (float)x[n - 1];
    pieces->joint[k + 1][1] = (float)y[n - 1];
    pieces->bulge[k] = (float)(bulge_of(x, y, n) * (1.0 + msdf_relativeSlack));
}

// Cuts the curve of n control points into 2^depth pieces from piece first,
// depth up to 2; inline with n and depth constant, with no recursion.
static inline __attribute__((always_inline)) void cut_curve(msdf_Pieces *pieces, const double *x,
                                                            const double *y, int n, int depth,
                                                            int first)
{
    double lx[4], ly[4], rx[4], ry[4];
    split_in_half(x, n, lx, rx);
    split_in_half(y, n, ly, ry);
    if (depth == 1) {
        take_piece(pieces, lx, ly, n, first);
        take_piece(pieces, rx, ry, n, first + 1);
        return;
    }
    cut_curve(pieces, lx, ly, n, 1, first);
    cut_curve(pieces, rx, ry, n, 1, first + 2);
}

msdf_Pieces msdf_cutIntoPieces(const msdf_EdgeSegment *e)
{
    msdf_Pieces pieces;
    pieces.count = 0;
    if (!msdf_hasDistance(e))
        return pieces;
    int n = e->type;
    int depth = n - 2;  // line 0, quadratic 1, cubic 2
    double x[4], y[4];
    for (int i = 0; i < n; i++) {
        x[i] = e->p[i][0];
        y[i] = e->p[i][1];
    }
    pieces.count = 1 << depth;
    if (n == STBTT_vline) {
        for (int i = 0; i < 2; i++) {
            pieces.joint[i][0] = (float)x[i];
            pieces.joint[i][1] = (float)y[i];
        }
        pieces.bulge[0] = 0.0f;
    } else if (n == STBTT_vcurve)
        cut_curve(&pieces, x, y, 3, 1, 0);
    else
        cut_curve(&pieces, x, y, 4, 2, 0);
    for (int k = 0; k < pieces.count; k++) {
        const float *a = pieces.joint[k], *b = pieces.joint[k + 1];
        double abx = (double)b[0] - a[0], aby = (double)b[1] - a[1];
        pieces.chord[k][0] = abx;
        pieces.chord[k][1] = aby;
        pieces.chord2[k] = abx * abx + aby * aby;
    }
    return pieces;
}

// --- Reach -------------------------------------------------------------------

msdf_Reach msdf_regionReach(const msdf_Box *region)
{
    msdf_Reach r;
    r.cx = 0.5 * ((double)region->x0 + region->x1);
    r.cy = 0.5 * ((double)region->y0 + region->y1);
    double w = (double)region->x1 - region->x0, h = (double)region->y1 - region->y0;
    r.half_diagonal = 0.5 * sqrt(w * w + h * h);
    return r;
}

// A line's distance changes by at most the distance the sample point
// moves.
static double line_distance2(const msdf_Reach *r, const msdf_EdgeSegment *e)
{
    const float *a = e->p[0], *b = e->p[1];
    return msdf_segmentDistance2(r->cx, r->cy, a[0], a[1], b[0], b[1]);
}

static double curve_distance2(const msdf_Reach *r, const msdf_EdgeSegment *e,
                              const msdf_Vec2 *starts)
{
    double best = msdf_centreDistance2(r, e->p[0]);
    double end = msdf_centreDistance2(r, e->p[e->type - 1]);
    best = end < best ? end : best;
    if (e->type == STBTT_vcubic)
        for (int i = 1; i < msdf_searchStarts; i++) {
            msdf_Vec2 q;
            if (starts) {
                q[0] = starts[i][0];
                q[1] = starts[i][1];
            } else {
                msdf_cubicPointAt(q, e, (double)i / msdf_searchStarts);
            }
            double inner = msdf_centreDistance2(r, q);
            best = inner < best ? inner : best;
        }
    return best;
}

double msdf_edgeCentreDistance2(const msdf_Reach *r, const msdf_EdgeSegment *e,
                                const msdf_Vec2 *starts)
{
    switch (e->type) {
    case STBTT_vline:
        return line_distance2(r, e);
    case STBTT_vcurve:
    case STBTT_vcubic:
        return curve_distance2(r, e, starts);
    default:
        return INFINITY;
    }
}

double msdf_edgeReach(const msdf_Reach *r, const msdf_EdgeSegment *e, const msdf_Vec2 *starts)
{
    return msdf_reachFrom(r, msdf_edgeCentreDistance2(r, e, starts));
}
