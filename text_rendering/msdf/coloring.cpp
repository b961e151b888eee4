// Edge colouring: colours change only at corners, so that each channel sees
// the two sides of a corner as different edges and the field keeps it sharp.
//
// Stage 8 finds the corners of each contour and colours it; a contour with
// a single corner and fewer than three edges is cut into thirds first, so
// that three colours fit on it. Stage 9 cuts every contour still made of a
// single edge into thirds. The seed starts at 0 for every glyph, so a glyph's
// colouring depends on its outline only.
//
// Sections: corner test and colour switching; splitting into thirds;
// corners; colouring rules; stages 8 and 9.
#include <math.h>
#include <string.h>

#include "stages.h"
#include "vector.h"

static const double anglethreshold = 3.0;

// --- Corner test and colour switching ------------------------------------

int msdf_isCorner(const float *a, const float *b, double threshold)
{
    if (msdf_v2MulInner(a, b) <= 0.0f)
        return 1;
    return fabs(msdf_cross(a, b)) > threshold;
}

static int msdf_isOneChannel(int c)
{
    return c == msdf_edgeColor_red || c == msdf_edgeColor_green || c == msdf_edgeColor_blue;
}

void msdf_switchColor(msdf_edgeColor *color, uint64_t *seed, msdf_edgeColor banned)
{
    static const msdf_edgeColor start[3] = {msdf_edgeColor_cyan, msdf_edgeColor_magenta,
                                            msdf_edgeColor_yellow};
    int combined = *color & banned;
    if (msdf_isOneChannel(combined)) {
        *color = (msdf_edgeColor)(combined ^ msdf_edgeColor_white);
        return;
    }
    if (*color == msdf_edgeColor_black || *color == msdf_edgeColor_white) {
        *color = start[*seed % 3];
        *seed /= 3;
        return;
    }
    // Rotate the three channel bits by one or two places.
    int shifted = *color << (1 + (*seed & 1));
    *color = (msdf_edgeColor)((shifted | shifted >> 3) & msdf_edgeColor_white);
    *seed >>= 1;
}

// --- Splitting into thirds -----------------------------------------------

static const double third = 0.3333333333333333;
static const double twoThirds = 0.6666666666666666;
static const double fiveNinths = 0.5555555555555556;
static const double fourNinths = 0.4444444444444444;

static void msdf_copyPoint(float *r, const float *v)
{
    r[0] = v[0];
    r[1] = v[1];
}

// Each part starts as a copy of e: same kind and colour.
static void msdf_startParts(const msdf_EdgeSegment *e, msdf_EdgeSegment *p1,
                            msdf_EdgeSegment *p2, msdf_EdgeSegment *p3)
{
    *p1 = *e;
    *p2 = *e;
    *p3 = *e;
}

void msdf_linearSplit(const msdf_EdgeSegment *e, msdf_EdgeSegment *p1, msdf_EdgeSegment *p2,
                      msdf_EdgeSegment *p3)
{
    msdf_Vec2 b1, b2;
    msdf_point(b1, e, third);
    msdf_point(b2, e, twoThirds);
    msdf_startParts(e, p1, p2, p3);
    msdf_copyPoint(p1->p[0], e->p[0]);
    msdf_copyPoint(p1->p[1], b1);
    msdf_copyPoint(p2->p[0], b1);
    msdf_copyPoint(p2->p[1], b2);
    msdf_copyPoint(p3->p[0], b2);
    msdf_copyPoint(p3->p[1], e->p[1]);
}

void msdf_quadraticSplit(const msdf_EdgeSegment *e, msdf_EdgeSegment *p1, msdf_EdgeSegment *p2,
                         msdf_EdgeSegment *p3)
{
    msdf_Vec2 b1, b2, c1, c3, m1, m2, c2;
    msdf_point(b1, e, third);
    msdf_point(b2, e, twoThirds);
    msdf_mix(c1, e->p[0], e->p[1], third);
    msdf_mix(m1, e->p[0], e->p[1], fiveNinths);
    msdf_mix(m2, e->p[1], e->p[2], fourNinths);
    msdf_mix(c2, m1, m2, 0.5);
    msdf_mix(c3, e->p[1], e->p[2], twoThirds);
    msdf_startParts(e, p1, p2, p3);
    msdf_copyPoint(p1->p[0], e->p[0]);
    msdf_copyPoint(p1->p[1], c1);
    msdf_copyPoint(p1->p[2], b1);
    msdf_copyPoint(p2->p[0], b1);
    msdf_copyPoint(p2->p[1], c2);
    msdf_copyPoint(p2->p[2], b2);
    msdf_copyPoint(p3->p[0], b2);
    msdf_copyPoint(p3->p[1], c3);
    msdf_copyPoint(p3->p[2], e->p[2]);
}

// The de Casteljau points of the cubic's second level at t.
static void msdf_cubicU(float *r, const msdf_EdgeSegment *e, double t)
{
    msdf_Vec2 a, b;
    msdf_mix(a, e->p[0], e->p[1], t);
    msdf_mix(b, e->p[1], e->p[2], t);
    msdf_mix(r, a, b, t);
}

static void msdf_cubicV(float *r, const msdf_EdgeSegment *e, double t)
{
    msdf_Vec2 a, b;
    msdf_mix(a, e->p[1], e->p[2], t);
    msdf_mix(b, e->p[2], e->p[3], t);
    msdf_mix(r, a, b, t);
}

void msdf_cubicSplit(const msdf_EdgeSegment *e, msdf_EdgeSegment *p1, msdf_EdgeSegment *p2,
                     msdf_EdgeSegment *p3)
{
    msdf_Vec2 b1, b2, u1, v1, u2, v2;
    msdf_point(b1, e, third);
    msdf_point(b2, e, twoThirds);
    msdf_cubicU(u1, e, third);
    msdf_cubicV(v1, e, third);
    msdf_cubicU(u2, e, twoThirds);
    msdf_cubicV(v2, e, twoThirds);
    msdf_startParts(e, p1, p2, p3);
    msdf_copyPoint(p1->p[0], e->p[0]);
    msdf_mix(p1->p[1], e->p[0], e->p[1], third);
    msdf_copyPoint(p1->p[2], u1);
    msdf_copyPoint(p1->p[3], b1);
    msdf_copyPoint(p2->p[0], b1);
    msdf_mix(p2->p[1], u1, v1, twoThirds);
    msdf_mix(p2->p[2], u2, v2, third);
    msdf_copyPoint(p2->p[3], b2);
    msdf_copyPoint(p3->p[0], b2);
    msdf_copyPoint(p3->p[1], v2);
    msdf_mix(p3->p[2], e->p[2], e->p[3], twoThirds);
    msdf_copyPoint(p3->p[3], e->p[3]);
}

void msdf_edgeSplit(const msdf_EdgeSegment *e, msdf_EdgeSegment *p1, msdf_EdgeSegment *p2,
                    msdf_EdgeSegment *p3)
{
    switch (e->type) {
    case STBTT_vline:
        msdf_linearSplit(e, p1, p2, p3);
        break;
    case STBTT_vcurve:
        msdf_quadraticSplit(e, p1, p2, p3);
        break;
    case STBTT_vcubic:
        msdf_cubicSplit(e, p1, p2, p3);
        break;
    default:
        break;
    }
}

// The contour's edge block gives way to a new one of `room` slots holding
// the first `count` parts.
static void msdf_replaceEdges(msdf_Contour *c, const msdf_EdgeSegment *parts, size_t count,
                              size_t room, const msdf_AllocCtx *ctx)
{
    msdf_release(ctx, c->edges);
    c->edges = (msdf_EdgeSegment *)msdf_obtain(ctx, room * sizeof(msdf_EdgeSegment));
    memcpy(c->edges, parts, count * sizeof(msdf_EdgeSegment));
    c->edge_count = count;
}

// --- Corners -------------------------------------------------------------

// A corner at position j lies between the end of the edge before j (the
// last edge, for j = 0) and the start of edge j.
int msdf_findCorners(int *corners, const msdf_Contour *c, double crossthreshold)
{
    int cornerIndex = 0;
    if (c->edge_count == 0)
        return 0;
    msdf_Vec2 prev_dir, dir;
    msdf_direction(prev_dir, &c->edges[c->edge_count - 1], 1.0);
    for (size_t j = 0; j < c->edge_count; j++) {
        msdf_direction(dir, &c->edges[j], 0.0);
        msdf_v2Norm(dir, dir);
        msdf_v2Norm(prev_dir, prev_dir);
        if (msdf_isCorner(prev_dir, dir, crossthreshold))
            corners[cornerIndex++] = (int)j;
        msdf_direction(prev_dir, &c->edges[j], 1.0);
    }
    return cornerIndex;
}

// --- Colouring rules -----------------------------------------------------

static void msdf_colorAll(msdf_Contour *c, msdf_edgeColor color)
{
    for (size_t j = 0; j < c->edge_count; j++)
        c->edges[j].color = color;
}

// Three or more edges: the colours spread over the edges from the corner on.
static void msdf_spreadColors(msdf_Contour *c, int corner, const msdf_edgeColor *colors)
{
    int m = (int)c->edge_count;
    for (int j = 0; j < m; j++) {
        int k = (int)(3 + 2.875 * j / (m - 1) - 1.4375 + 0.5) - 2;
        c->edges[(corner + j) % m].color = colors[k];
    }
}

// One or two edges: too few for three colours, so the edges become thirds,
// the thirds of the edge that begins at the corner first.
static void msdf_splitAtCorner(msdf_Contour *c, int corner, const msdf_edgeColor *colors,
                               const msdf_AllocCtx *ctx)
{
    enum { part_slots = 7 };
    msdf_EdgeSegment parts[part_slots];
    msdf_edgeSplit(&c->edges[0], &parts[3 * corner], &parts[3 * corner + 1],
                   &parts[3 * corner + 2]);
    if (c->edge_count >= 2) {
        msdf_edgeSplit(&c->edges[1], &parts[3 - 3 * corner], &parts[4 - 3 * corner],
                       &parts[5 - 3 * corner]);
        parts[0].color = parts[1].color = colors[0];
        parts[2].color = parts[3].color = colors[1];
        parts[4].color = parts[5].color = colors[2];
    } else {
        parts[0].color = colors[0];
        parts[1].color = colors[1];
        parts[2].color = colors[2];
    }
    // Slots 0 .. 3·edges − 1 are the filled ones; slot 6 never is.
    msdf_replaceEdges(c, parts, 3 * c->edge_count, part_slots, ctx);
}

static void msdf_colorSingleCorner(msdf_Contour *c, int corner, uint64_t *seed,
                                   const msdf_AllocCtx *ctx)
{
    msdf_edgeColor colors[3] = {msdf_edgeColor_white, msdf_edgeColor_white,
                                msdf_edgeColor_black};
    msdf_switchColor(&colors[0], seed, msdf_edgeColor_black);
    colors[2] = colors[0];
    msdf_switchColor(&colors[2], seed, msdf_edgeColor_black);
    if (c->edge_count >= 3)
        msdf_spreadColors(c, corner, colors);
    else
        msdf_splitAtCorner(c, corner, colors, ctx);
}

// The walk starts at the first corner and switches colour at every further
// one; at the last corner the first colour is banned, so the run that ends
// at the first corner differs from the run that starts there.
static void msdf_colorCorners(msdf_Contour *c, const int *corners, int n, uint64_t *seed)
{
    int spline = 0;
    int start = corners[0];
    int m = (int)c->edge_count;
    msdf_edgeColor color = msdf_edgeColor_white;
    msdf_switchColor(&color, seed, msdf_edgeColor_black);
    msdf_edgeColor initial_color = color;
    for (int j = 0; j < m; j++) {
        int index = (start + j) % m;
        if (spline + 1 < n && corners[spline + 1] == index) {
            spline++;
            msdf_edgeColor banned = spline == n - 1 ? initial_color : msdf_edgeColor_black;
            msdf_switchColor(&color, seed, banned);
        }
        c->edges[index].color = color;
    }
}

void msdf_colorContour(msdf_Contour *c, const int *corners, int cornerIndex, uint64_t *seed,
                       const msdf_AllocCtx *ctx)
{
    if (cornerIndex == 0)
        msdf_colorAll(c, msdf_edgeColor_white);
    else if (cornerIndex == 1)
        msdf_colorSingleCorner(c, corners[0], seed, ctx);
    else
        msdf_colorCorners(c, corners, cornerIndex, seed);
}

// --- Stages 8 and 9 ------------------------------------------------------

void msdf_colorEdges(msdf_Contour *contours, size_t contour_count, const msdf_AllocCtx *ctx)
{
    uint64_t seed = 0;
    const double crossthreshold = sin(anglethreshold);
    size_t corner_count = 0;
    for (size_t i = 0; i < contour_count; i++)
        corner_count += contours[i].edge_count;
    int *corners = (int *)msdf_obtain(ctx, corner_count * sizeof(int));
    for (size_t i = 0; i < contour_count; i++) {
        int cornerIndex = msdf_findCorners(corners, &contours[i], crossthreshold);
        msdf_colorContour(&contours[i], corners, cornerIndex, &seed, ctx);
    }
    msdf_release(ctx, corners);
}

void msdf_splitSingleEdges(msdf_Contour *contours, size_t contour_count,
                           const msdf_AllocCtx *ctx)
{
    enum { thirds = 3 };
    for (size_t i = 0; i < contour_count; i++) {
        msdf_Contour *c = &contours[i];
        if (c->edge_count != 1)
            continue;
        msdf_EdgeSegment parts[thirds];
        msdf_edgeSplit(&c->edges[0], &parts[0], &parts[1], &parts[2]);
        msdf_replaceEdges(c, parts, thirds, thirds, ctx);
    }
}
