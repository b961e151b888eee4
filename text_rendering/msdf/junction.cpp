// Junction correction (see junction.h): truth at the test points of the
// cells that can draw a false edge, then greedy single-channel repairs that
// are kept only when nothing around them gets worse.
//
// Index: outline truth; drawn side; repairs; the pass.
#include "junction.h"

#include <math.h>
#include <string.h>

#include "stages.h"
#include "vector.h"

// Test points per cell side: a 4 x 4 grid at the centres of its quarters.
enum { points_per_side = 4, points_per_cell = points_per_side * points_per_side };
// Pieces each edge is flattened into for the winding test.
enum { pieces_per_edge = 16 };
// A drawn side is wrong only this far (texels) from the outline: nearer,
// the interpolated edge's own small offset is no false edge. The pass runs
// its rounds at each in turn: the wide one first repairs the deep false
// edges, the narrow one then the shallow notches where strokes meet, which
// the wide one cannot see.
static const double tolerance_stages[] = {0.2, 0.08};
// Repair rounds over the cells; each round only removes wrong points.
static const int max_rounds = 4;
// A corner: consecutive edges whose directions turn by more than ~15
// degrees. Cells whose centre lies this near a convex one (texels) keep
// their drawing.
static const float corner_turn_sine = 0.26f;
static const float corner_radius_texels = 1.5f;

// --- Outline truth ----------------------------------------------------------

struct junction_outline {
    const msdf_Contour *contours;
    size_t contour_count;
    float *polyline;  // per edge, pieces_per_edge + 1 points (x, y)
    float *boxes;     // per edge, the box of its control points: x0, y0, x1, y1
};

// The box holds the curve, so its distance bounds the edge's from below.
static float *junction_boxes(const msdf_Contour *contours, size_t count, const msdf_AllocCtx *ctx)
{
    size_t edges = 0;
    for (size_t c = 0; c < count; c++)
        edges += contours[c].edge_count;
    float *boxes = (float *)msdf_obtain(ctx, (edges ? edges : 1) * 4 * sizeof(float));
    float *at = boxes;
    for (size_t c = 0; c < count; c++)
        for (size_t e = 0; e < contours[c].edge_count; e++, at += 4) {
            const msdf_EdgeSegment *edge = &contours[c].edges[e];
            int points = edge->type >= 2 && edge->type <= 4 ? edge->type : 1;
            at[0] = at[2] = edge->p[0][0];
            at[1] = at[3] = edge->p[0][1];
            for (int k = 1; k < points; k++) {
                at[0] = fminf(at[0], edge->p[k][0]);
                at[1] = fminf(at[1], edge->p[k][1]);
                at[2] = fmaxf(at[2], edge->p[k][0]);
                at[3] = fmaxf(at[3], edge->p[k][1]);
            }
        }
    return boxes;
}

static double box_distance(const float *box, const float *p)
{
    double dx = fmax(fmax((double)box[0] - p[0], (double)p[0] - box[2]), 0.0);
    double dy = fmax(fmax((double)box[1] - p[1], (double)p[1] - box[3]), 0.0);
    return sqrt(dx * dx + dy * dy);
}

static float *junction_flatten(const msdf_Contour *contours, size_t count, const msdf_AllocCtx *ctx)
{
    size_t edges = 0;
    for (size_t c = 0; c < count; c++)
        edges += contours[c].edge_count;
    size_t floats = edges * (pieces_per_edge + 1) * 2;
    float *line = (float *)msdf_obtain(ctx, floats ? floats * sizeof(float) : sizeof(float));
    float *at = line;
    for (size_t c = 0; c < count; c++)
        for (size_t e = 0; e < contours[c].edge_count; e++)
            for (int k = 0; k <= pieces_per_edge; k++, at += 2)
                msdf_point(at, &contours[c].edges[e], (double)k / pieces_per_edge);
    return line;
}

// Nonzero winding of the flattened outline around p.
static int junction_inside(const junction_outline *o, const float *p)
{
    int winding = 0;
    const float *at = o->polyline;
    for (size_t c = 0; c < o->contour_count; c++)
        for (size_t e = 0; e < o->contours[c].edge_count; e++, at += 2 * (pieces_per_edge + 1))
            for (int k = 0; k < pieces_per_edge; k++) {
                const float *a = at + 2 * k, *b = a + 2;
                if ((a[1] <= p[1]) == (b[1] <= p[1]))
                    continue;
                double t = ((double)p[1] - a[1]) / ((double)b[1] - a[1]);
                if ((double)a[0] + t * ((double)b[0] - a[0]) > (double)p[0])
                    winding += b[1] > a[1] ? 1 : -1;
            }
    return winding != 0;
}

static double edge_distance(const msdf_EdgeSegment *edge, const float *p)
{
    double param = 0;
    msdf_signedDistance d = {INFINITY, 1};
    if (edge->type == 2)
        d = msdf_linearDist(edge, p, &param);
    else if (edge->type == 3)
        d = msdf_quadraticDist(edge, p, &param);
    else if (edge->type == 4)
        d = msdf_cubicDist(edge, p, &param);
    return fabs(d.dist);
}

// Distance from p to the nearest edge, shape units: the edge of the nearest
// box first, then only the edges whose box is nearer than the best so far.
static double junction_distance(const junction_outline *o, const float *p)
{
    const msdf_EdgeSegment *seed = NULL;
    double seed_box = INFINITY;
    const float *box = o->boxes;
    for (size_t c = 0; c < o->contour_count; c++)
        for (size_t e = 0; e < o->contours[c].edge_count; e++, box += 4) {
            double b = box_distance(box, p);
            if (b < seed_box) {
                seed_box = b;
                seed = &o->contours[c].edges[e];
            }
        }
    if (!seed)
        return INFINITY;
    double best = edge_distance(seed, p);
    box = o->boxes;
    for (size_t c = 0; c < o->contour_count; c++)
        for (size_t e = 0; e < o->contours[c].edge_count; e++, box += 4) {
            const msdf_EdgeSegment *edge = &o->contours[c].edges[e];
            if (edge == seed || box_distance(box, p) >= best)
                continue;
            best = fmin(best, edge_distance(edge, p));
        }
    return best;
}

// --- Drawn side -------------------------------------------------------------

struct junction_frame {
    float *bitmap;
    int w, h;
    int inside_above;
    const msdf_Geometry *g;
    float texels_per_unit;  // shape units to texels
    junction_outline outline;
    // Per cell (x, y) with y the storage row of its upper texels: the truth
    // at each test point, +1 inside, -1 outside, 0 too near the outline, or
    // 2 while not yet computed.
    signed char *truth;
    float *centre;  // per texel, signed distance to the outline in texels (+ inside)
    unsigned char *near_corner;  // per cell, 1 near a corner of the outline
    double tolerance_texels;
};

static float *texel_at(const junction_frame *f, int x, int y)
{
    return &f->bitmap[3 * ((size_t)y * (size_t)f->w + (size_t)x)];
}

static float test_fraction(int k)
{
    return ((float)k + 0.5f) / (float)points_per_side;
}

// The bilinear median at point k of cell (x, y).
static float drawn_median(const junction_frame *f, int x, int y, int k)
{
    float ax = test_fraction(k % points_per_side), ay = test_fraction(k / points_per_side);
    const float *t00 = texel_at(f, x, y), *t10 = texel_at(f, x + 1, y);
    const float *t01 = texel_at(f, x, y + 1), *t11 = texel_at(f, x + 1, y + 1);
    float v[3];
    for (int c = 0; c < 3; c++) {
        float upper = t00[c] + (t10[c] - t00[c]) * ax;
        float lower = t01[c] + (t11[c] - t01[c]) * ax;
        v[c] = upper + (lower - upper) * ay;
    }
    return (float)msdf_median(v[0], v[1], v[2]);
}

// +1 when point k of cell (x, y) draws inside, -1 else.
static int drawn_side(const junction_frame *f, int x, int y, int k)
{
    bool above = drawn_median(f, x, y, k) > 0.5f;
    return above == (f->inside_above != 0) ? 1 : -1;
}

// Signed distance in texels at a point of the sampled grid (texel columns
// and storage rows, fractions allowed), positive inside.
static double signed_distance(const junction_frame *f, float column, float row)
{
    const msdf_Geometry *g = f->g;
    // Storage row y samples row h - 1 - y: rows run downwards.
    float px = column + (float)g->translateX, py = (float)(f->h - 1 + g->translateY) - row;
    float p[2] = {px / f->texels_per_unit, py / f->texels_per_unit};
    double distance = junction_distance(&f->outline, p) * f->texels_per_unit;
    return junction_inside(&f->outline, p) ? distance : -distance;
}

// Marks the cells near each convex sharp turn between consecutive edges of
// a contour.
static void mark_corners(junction_frame *f)
{
    const msdf_Geometry *g = f->g;
    for (size_t c = 0; c < f->outline.contour_count; c++) {
        const msdf_Contour *contour = &f->outline.contours[c];
        for (size_t e = 0; e < contour->edge_count; e++) {
            const msdf_EdgeSegment *edge = &contour->edges[e];
            const msdf_EdgeSegment *next = &contour->edges[(e + 1) % contour->edge_count];
            float a[2], b[2], at[2];
            msdf_direction(a, edge, 1.0);
            msdf_direction(b, next, 0.0);
            float la = msdf_v2Leng(a), lb = msdf_v2Leng(b);
            if (!(la > 0.0f) || !(lb > 0.0f))
                continue;
            float cross = (a[0] * b[1] - a[1] * b[0]) / (la * lb);
            float dot = (a[0] * b[0] + a[1] * b[1]) / (la * lb);
            if (dot > 0.0f && fabsf(cross) <= corner_turn_sine)
                continue;
            // The filled side is on the right of travel (y up) when values
            // above 0.5 lie inside: a right turn is then a convex corner.
            // Concave corners are where strokes meet: repairs stay free there.
            if ((cross < 0.0f) != (f->inside_above != 0))
                continue;
            msdf_point(at, next, 0.0);
            float column = at[0] * f->texels_per_unit - (float)g->translateX;
            float row = (float)(f->h - 1 + g->translateY) - at[1] * f->texels_per_unit;
            for (int y = 0; y + 1 < f->h; y++)
                for (int x = 0; x + 1 < f->w; x++)
                    if (hypotf((float)x + 0.5f - column, (float)y + 0.5f - row) < corner_radius_texels)
                        f->near_corner[(size_t)y * (size_t)(f->w - 1) + (size_t)x] = 1;
        }
    }
}

static void centre_distances(junction_frame *f)
{
    for (int y = 0; y < f->h; y++)
        for (int x = 0; x < f->w; x++)
            f->centre[(size_t)y * f->w + x] = (float)signed_distance(f, (float)x, (float)y);
}

// The truth at a test point, from a texel centre when that one is far
// enough from the outline to decide it (distances change by at most the
// distance moved), else measured.
static signed char point_truth(const junction_frame *f, int x, int y, int k)
{
    float ax = test_fraction(k % points_per_side), ay = test_fraction(k / points_per_side);
    for (int corner = 0; corner < 4; corner++) {
        int dx = corner & 1, dy = corner >> 1;
        double d = f->centre[(size_t)(y + dy) * f->w + (x + dx)];
        double moved = hypot((double)ax - dx, (double)ay - dy);
        if (fabs(d) - moved >= f->tolerance_texels)
            return d > 0 ? 1 : -1;
    }
    double d = signed_distance(f, (float)x + ax, (float)y + ay);
    return fabs(d) < f->tolerance_texels ? 0 : d > 0 ? 1 : -1;
}

static signed char *cell_truth(junction_frame *f, int x, int y)
{
    signed char *truth = &f->truth[points_per_cell * ((size_t)y * (size_t)(f->w - 1) + (size_t)x)];
    if (truth[0] == 2)
        for (int k = 0; k < points_per_cell; k++)
            truth[k] = point_truth(f, x, y, k);
    return truth;
}

// Test points of cell (x, y) drawn on the wrong side.
static int cell_wrong(junction_frame *f, int x, int y)
{
    if (x < 0 || y < 0 || x >= f->w - 1 || y >= f->h - 1)
        return 0;
    const signed char *truth = cell_truth(f, x, y);
    int wrong = 0;
    for (int k = 0; k < points_per_cell; k++)
        wrong += truth[k] != 0 && drawn_side(f, x, y, k) != truth[k];
    return wrong;
}

static bool unanimous(const float *t)
{
    return (t[0] > 0.5f && t[1] > 0.5f && t[2] > 0.5f) ||
           (t[0] < 0.5f && t[1] < 0.5f && t[2] < 0.5f);
}

// A cell can draw a false edge only where some texel's channels disagree.
static bool cell_suspect(const junction_frame *f, int x, int y)
{
    return !unanimous(texel_at(f, x, y)) || !unanimous(texel_at(f, x + 1, y)) ||
           !unanimous(texel_at(f, x, y + 1)) || !unanimous(texel_at(f, x + 1, y + 1));
}

// --- Repairs ----------------------------------------------------------------

// The test points of the four cells around a texel, as drawn before a repair.
struct around_record {
    unsigned char wrong[4 * points_per_cell];
    float median[4 * points_per_cell];
};

// Wrong points of the four cells around texel (x, y). With record, notes
// them; with before, sets *worse when a point is wrong that was not, or a
// point of a cell near a convex corner changes side (even one too near the
// outline to be judged: the corner keeps its drawn shape).
static int around_wrong(junction_frame *f, int x, int y, around_record *record,
                        const around_record *before, bool *worse)
{
    int total = 0, slot = 0;
    for (int cy = y - 1; cy <= y; cy++)
        for (int cx = x - 1; cx <= x; cx++, slot++) {
            if (cx < 0 || cy < 0 || cx >= f->w - 1 || cy >= f->h - 1)
                continue;
            const signed char *truth = cell_truth(f, cx, cy);
            bool corner = f->near_corner[(size_t)cy * (size_t)(f->w - 1) + (size_t)cx] != 0;
            for (int k = 0; k < points_per_cell; k++) {
                int at = slot * points_per_cell + k;
                float median = drawn_median(f, cx, cy, k);
                bool above = median > 0.5f;
                int side = above == (f->inside_above != 0) ? 1 : -1;
                unsigned char wrong = truth[k] != 0 && side != truth[k];
                total += wrong;
                if (record) {
                    record->wrong[at] = wrong;
                    record->median[at] = median;
                }
                if (before && ((wrong && !before->wrong[at]) || (corner && above != (before->median[at] > 0.5f))))
                    *worse = true;
            }
        }
    return total;
}

// What a repair may set a channel of a texel to: the texel's median, or
// the channel mirrored across the outline value (a channel measuring the
// wrong edge often has the right distance with the wrong sign).
enum { repair_choices = 2 };
static float repair_value(const float *t, int c, int choice)
{
    return choice == 0 ? (float)msdf_median(t[0], t[1], t[2]) : 1.0f - t[c];
}

// Tries each channel of texel (x, y) set to each repair value; keeps the
// first that lowers the wrong points around it without making any point
// wrong.
static bool repair_texel(junction_frame *f, int x, int y)
{
    float *t = texel_at(f, x, y);
    around_record before;
    bool unused = false;
    int wrong_before = around_wrong(f, x, y, &before, NULL, &unused);
    for (int choice = 0; choice < repair_choices; choice++)
        for (int c = 0; c < 3; c++) {
            float kept = t[c], value = repair_value(t, c, choice);
            if (value == kept)
                continue;
            t[c] = value;
            bool worse = false;
            int wrong_after = around_wrong(f, x, y, NULL, &before, &worse);
            if (!worse && wrong_after < wrong_before)
                return true;
            t[c] = kept;
        }
    return false;
}

// One round over the suspect cells that draw wrong points: each tries its
// four texels. Returns whether anything changed.
static bool repair_round(junction_frame *f)
{
    bool changed = false;
    for (int y = 0; y + 1 < f->h; y++)
        for (int x = 0; x + 1 < f->w; x++) {
            if (!cell_suspect(f, x, y) || cell_wrong(f, x, y) == 0)
                continue;
            const int corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (int k = 0; k < 4 && cell_wrong(f, x, y) > 0; k++)
                changed |= repair_texel(f, x + corner[k][0], y + corner[k][1]);
        }
    return changed;
}

// --- The pass ---------------------------------------------------------------

void msdf_correctJunctions(float *bitmap, const msdf_Geometry *g, float scale,
                           const msdf_Contour *contours, size_t contour_count, int inside_above,
                           const msdf_AllocCtx *ctx)
{
    if (g->w < 2 || g->h < 2)
        return;
    junction_frame f;
    f.bitmap = bitmap;
    f.w = g->w;
    f.h = g->h;
    f.inside_above = inside_above;
    f.g = g;
    f.texels_per_unit = scale * 64.0f;
    f.outline.contours = contours;
    f.outline.contour_count = contour_count;
    f.outline.polyline = junction_flatten(contours, contour_count, ctx);
    f.outline.boxes = junction_boxes(contours, contour_count, ctx);
    f.centre = (float *)msdf_obtain(ctx, (size_t)f.w * (size_t)f.h * sizeof(float));
    centre_distances(&f);
    size_t cells = (size_t)(f.w - 1) * (size_t)(f.h - 1) * points_per_cell;
    f.truth = (signed char *)msdf_obtain(ctx, cells);
    memset(f.truth, 2, cells);
    f.near_corner = (unsigned char *)msdf_obtain(ctx, cells / points_per_cell);
    memset(f.near_corner, 0, cells / points_per_cell);
    mark_corners(&f);
    for (double tolerance : tolerance_stages) {
        f.tolerance_texels = tolerance;
        memset(f.truth, 2, cells);
        for (int round = 0; round < max_rounds && repair_round(&f); round++)
            ;
    }
    msdf_release(ctx, f.near_corner);
    msdf_release(ctx, f.truth);
    msdf_release(ctx, f.centre);
    msdf_release(ctx, f.outline.boxes);
    msdf_release(ctx, f.outline.polyline);
}
