// Shape construction: the outline's vertex array becomes contours of white
// edge segments in shape units (font units / 64).
//
// Each contour's edge block has room for the contour's vertex count, one
// more than the segments it can produce, so the slot under construction
// always exists. No closing segment is added: the font reader ends every
// contour at its starting point.
#include "stages.h"

static const double cscale = 64.0;

// Segments ahead of the first move (a damaged charstring can draw before
// moving) are kept as a contour of their own that starts at the reader's
// origin, (0, 0): every vertex then belongs to exactly one range.
static int msdf_leadingSegments(const stbtt_vertex *verts, int num_verts)
{
    return num_verts > 0 && verts[0].type != STBTT_vmove;
}

size_t msdf_countContours(const stbtt_vertex *verts, int num_verts)
{
    size_t contour_count = msdf_leadingSegments(verts, num_verts) ? 1 : 0;
    for (int i = 0; i < num_verts; i++)
        if (verts[i].type == STBTT_vmove)
            contour_count++;
    return contour_count;
}

float msdf_shapeUnits(stbtt_vertex_type v)
{
    return (float)((double)v / cscale);
}

// A move closes the contour before it and opens the next one. The first
// range starts at vertex 0 whether or not that is a move, so every range
// gets a start and an end and exactly contour_count ranges are written.
msdf_Indices *msdf_contourRanges(const stbtt_vertex *verts, int num_verts, size_t contour_count,
                                 const msdf_AllocCtx *ctx)
{
    msdf_Indices *contours = (msdf_Indices *)msdf_obtain(ctx, contour_count * sizeof *contours);
    if (contour_count == 0)
        return contours;
    size_t j = 0;
    contours[0].start = 0;
    for (int i = 1; i < num_verts; i++) {
        if (verts[i].type != STBTT_vmove)
            continue;
        contours[j].end = (size_t)i;
        j++;
        contours[j].start = (size_t)i;
    }
    contours[j].end = (size_t)num_verts;
    return contours;
}

// A control point on one of the curve's end points would give a zero end
// tangent; the midpoint of the end points keeps the curve a straight line.
static void msdf_mendDegenerateQuadratic(msdf_EdgeSegment *e)
{
    float *start = e->p[0], *control = e->p[1], *end = e->p[2];
    int onStart = control[0] == start[0] && control[1] == start[1];
    int onEnd = control[0] == end[0] && control[1] == end[1];
    if (!onStart && !onEnd)
        return;
    control[0] = 0.5f * (start[0] + end[0]);
    control[1] = 0.5f * (start[1] + end[1]);
}

static void msdf_setPoint(float *r, stbtt_vertex_type x, stbtt_vertex_type y)
{
    r[0] = msdf_shapeUnits(x);
    r[1] = msdf_shapeUnits(y);
}

// One vertex: a move sets the current point, every other kind appends the
// segment from the current point to the vertex's end point.
static void msdf_addVertex(msdf_Contour *c, const stbtt_vertex *v, float *initial)
{
    msdf_EdgeSegment *e = &c->edges[c->edge_count];
    e->type = (int)v->type;
    e->color = msdf_edgeColor_white;
    switch (v->type) {
    case STBTT_vmove:
        msdf_setPoint(initial, v->x, v->y);
        return;
    case STBTT_vline:
        e->p[0][0] = initial[0];
        e->p[0][1] = initial[1];
        msdf_setPoint(e->p[1], v->x, v->y);
        msdf_setPoint(initial, v->x, v->y);
        break;
    case STBTT_vcurve:
        e->p[0][0] = initial[0];
        e->p[0][1] = initial[1];
        msdf_setPoint(e->p[1], v->cx, v->cy);
        msdf_setPoint(e->p[2], v->x, v->y);
        msdf_mendDegenerateQuadratic(e);
        msdf_setPoint(initial, v->x, v->y);
        break;
    case STBTT_vcubic:
        e->p[0][0] = initial[0];
        e->p[0][1] = initial[1];
        msdf_setPoint(e->p[1], v->cx, v->cy);
        msdf_setPoint(e->p[2], v->cx1, v->cy1);
        msdf_setPoint(e->p[3], v->x, v->y);
        msdf_setPoint(initial, v->x, v->y);
        break;
    default:
        return;
    }
    c->edge_count++;
}

// The current point starts at (0, 0) and is not reset between contours;
// each contour opens with its own move.
msdf_Contour *msdf_buildContours(const stbtt_vertex *verts, const msdf_Indices *ranges,
                                 size_t contour_count, const msdf_AllocCtx *ctx)
{
    msdf_Contour *contour_data =
        (msdf_Contour *)msdf_obtain(ctx, contour_count * sizeof *contour_data);
    msdf_Vec2 initial = {0.0f, 0.0f};
    for (size_t i = 0; i < contour_count; i++) {
        size_t room = ranges[i].end - ranges[i].start;
        contour_data[i].edges =
            (msdf_EdgeSegment *)msdf_obtain(ctx, room * sizeof(msdf_EdgeSegment));
        contour_data[i].edge_count = 0;
        for (size_t v = ranges[i].start; v < ranges[i].end; v++)
            msdf_addVertex(&contour_data[i], &verts[v], initial);
    }
    return contour_data;
}
