// Distance field evaluation: the windings of the contours, then for every
// texel the nearest edge per channel within each contour, the contours
// combined by their windings, and 0.5 + distance / range per channel.
//
// Every nearest-edge search uses msdf_signedCompare, which holds only for a
// strictly nearer candidate, so on a tie the earlier edge or contour stays.
// There is no spatial index: every texel measures every edge.
#include <math.h>

#include "combine.h"
#include "sampling.h"
#include "stages.h"
#include "vector.h"

// --- Windings ------------------------------------------------------------

double msdf_shoelace(const float *a, const float *b)
{
    float dx = b[0] - a[0];
    float sy = a[1] + b[1];
    return (double)(dx * sy);
}

// Two edges would give a polygon of two points and no area: the points at
// parameter 0.5 stand in for their curvature.
static double msdf_twoEdgeArea(const msdf_Contour *c)
{
    msdf_Vec2 q0, q1, q2, q3;
    msdf_point(q0, &c->edges[0], 0.0);
    msdf_point(q1, &c->edges[0], 0.5);
    msdf_point(q2, &c->edges[1], 0.0);
    msdf_point(q3, &c->edges[1], 0.5);
    double total = 0.0;
    total += msdf_shoelace(q0, q1);
    total += msdf_shoelace(q1, q2);
    total += msdf_shoelace(q2, q3);
    total += msdf_shoelace(q3, q0);
    return total;
}

// The closed polygon through the edges' start points; control points of
// curves take no part.
static double msdf_polygonArea(const msdf_Contour *c)
{
    double total = 0.0;
    msdf_Vec2 prev, cur;
    msdf_point(prev, &c->edges[c->edge_count - 1], 0.0);
    for (size_t j = 0; j < c->edge_count; j++) {
        msdf_point(cur, &c->edges[j], 0.0);
        total += msdf_shoelace(prev, cur);
        prev[0] = cur[0];
        prev[1] = cur[1];
    }
    return total;
}

double msdf_contourArea(const msdf_Contour *c)
{
    if (c->edge_count == 0)
        return 0.0;
    if (c->edge_count == 2)
        return msdf_twoEdgeArea(c);
    return msdf_polygonArea(c);
}

static int msdf_signOf(double total)
{
    return total > 0 ? 1 : total < 0 ? -1 : 0;
}

int *msdf_windings(const msdf_Contour *contours, size_t contour_count, const msdf_AllocCtx *ctx)
{
    int *windings = (int *)msdf_obtain(ctx, contour_count * sizeof(int));
    for (size_t i = 0; i < contour_count; i++)
        windings[i] = msdf_signOf(msdf_contourArea(&contours[i]));
    return windings;
}

// --- One sample point ----------------------------------------------------

static msdf_signedDistance msdf_edgeDistance(const msdf_EdgeSegment *e, const float *p,
                                             double *param)
{
    msdf_signedDistance candidate = {-msdf_farDistance, 1.0};
    switch (e->type) {
    case STBTT_vline:
        candidate = msdf_linearDist(e, p, param);
        break;
    case STBTT_vcurve:
        candidate = msdf_quadraticDist(e, p, param);
        break;
    case STBTT_vcubic:
        candidate = msdf_cubicDist(e, p, param);
        break;
    default:
        break;
    }
    return candidate;
}

static void msdf_takeIfNearer(msdf_EdgePoint *channel, int has_channel,
                              msdf_signedDistance candidate, const msdf_EdgeSegment *e,
                              double param)
{
    if (has_channel && msdf_signedCompare(candidate, channel->min_distance)) {
        channel->min_distance = candidate;
        channel->near_edge = e;
        channel->near_param = param;
    }
}

// The nearest edge of contour c in each channel, by true distance.
static void msdf_nearestEdges(const msdf_Contour *c, const float *p, msdf_EdgePoint *r,
                              msdf_EdgePoint *g, msdf_EdgePoint *b)
{
    for (size_t k = 0; k < c->edge_count; k++) {
        const msdf_EdgeSegment *e = &c->edges[k];
        double param = 0.0;
        msdf_signedDistance candidate = msdf_edgeDistance(e, p, &param);
        msdf_takeIfNearer(r, e->color & msdf_edgeColor_red, candidate, e, param);
        msdf_takeIfNearer(g, e->color & msdf_edgeColor_green, candidate, e, param);
        msdf_takeIfNearer(b, e->color & msdf_edgeColor_blue, candidate, e, param);
    }
}

static void msdf_mergeNearer(msdf_EdgePoint *shape, const msdf_EdgePoint *contour)
{
    if (msdf_signedCompare(contour->min_distance, shape->min_distance))
        *shape = *contour;
}

// Beyond an edge's end the distance to its tangent line replaces the
// distance to the end point.
static void msdf_toPseudo(msdf_EdgePoint *channel, const float *p)
{
    if (channel->near_edge)
        msdf_distToPseudo(&channel->min_distance, p, channel->near_param, channel->near_edge);
}

// Contours of winding +1 measure positive inside, those of -1 negative:
// the nearest contour on either side decides, and a contour of the other
// winding nearer still overrides it.
msdf_MultiDistance msdf_sampleDistance(const float *p, const msdf_Contour *contours,
                                       size_t contour_count, const int *windings,
                                       msdf_MultiDistance *contour_sd)
{
    msdf_EdgePoint sr = msdf_noEdge, sg = msdf_noEdge, sb = msdf_noEdge;
    double nearest = msdf_farDistance;
    int winding = 0;
    double pos_dist = -msdf_farDistance;
    double neg_dist = msdf_farDistance;

    for (size_t j = 0; j < contour_count; j++) {
        msdf_EdgePoint r = msdf_noEdge, g = msdf_noEdge, b = msdf_noEdge;
        msdf_nearestEdges(&contours[j], p, &r, &g, &b);
        msdf_mergeNearer(&sr, &r);
        msdf_mergeNearer(&sg, &g);
        msdf_mergeNearer(&sb, &b);

        double m = fabs(msdf_channelMedian(&r, &g, &b));
        if (nearest > m) {
            nearest = m;
            winding = -windings[j];
        }

        msdf_toPseudo(&r, p);
        msdf_toPseudo(&g, p);
        msdf_toPseudo(&b, p);
        msdf_keepContour(&contour_sd[j], windings[j], &r, &g, &b, &pos_dist, &neg_dist);
    }

    msdf_toPseudo(&sr, p);
    msdf_toPseudo(&sg, p);
    msdf_toPseudo(&sb, p);

    return msdf_combineContours(contour_sd, windings, contour_count, pos_dist, neg_dist, winding,
                                &sr, &sg, &sb);
}

// --- Texel pass ----------------------------------------------------------

msdf_MultiDistance *msdf_evaluateField(float *bitmap, const msdf_Geometry *g, float scale,
                                       float range, const msdf_Contour *contours,
                                       size_t contour_count, const int *windings,
                                       const msdf_AllocCtx *ctx)
{
    msdf_MultiDistance *contour_sd =
        (msdf_MultiDistance *)msdf_obtain(ctx, contour_count * sizeof(msdf_MultiDistance));
    float invRange = 1.0f / range;
    for (int y = 0; y < g->h; y++) {
        int row = msdf_storageRow(g, y);
        for (int x = 0; x < g->w; x++) {
            msdf_Vec2 p;
            msdf_samplePoint(p, x, y, g, scale);
            msdf_MultiDistance msd =
                msdf_sampleDistance(p, contours, contour_count, windings, contour_sd);
            msdf_storeTexel(&bitmap[3 * (row * g->w + x)], &msd, invRange);
        }
    }
    return contour_sd;
}
