// The outline's lists for junction correction (see junction_outline.h):
// flattening, the band and bucket lists, and the two questions.
//
// Index: flattening; lists; questions.
#include "junction_outline.h"

#include <math.h>
#include <string.h>

#include "distance_inline.h"

// Pieces a curve is flattened into; a line is its own piece.
enum { curve_pieces = 16 };
// Work units (stages.h, about a nanosecond of one thread here): a point of
// the flattening, an entry of a list as it is counted and written, an edge
// of a bucket weighed by its box, a piece of a band tested against the ray,
// a chord of a cubic's bound, and an exact distance, which weighs here what
// the field's does times distance_weight_share (the field's calls run
// between others that share their work). Fitted by least squares to the
// pass's time on 3,636 glyphs of DejaVu Sans, FreeSerif, FreeSans and the
// hostile fixtures.
enum { work_point = 65, work_entry = 26, work_listed = 35, work_band_piece = 5, work_chord = 16 };
static const double distance_weight_share = 1.6;

static int piece_count(const msdf_EdgeSegment *e)
{
    return e->type == 2 ? 1 : curve_pieces;
}

// --- Flattening -------------------------------------------------------------

static void control_box(float *box, const msdf_EdgeSegment *e)
{
    int points = e->type >= 2 && e->type <= 4 ? e->type : 1;
    box[0] = box[2] = e->p[0][0];
    box[1] = box[3] = e->p[0][1];
    for (int k = 1; k < points; k++) {
        box[0] = fminf(box[0], e->p[k][0]);
        box[1] = fminf(box[1], e->p[k][1]);
        box[2] = fmaxf(box[2], e->p[k][0]);
        box[3] = fmaxf(box[3], e->p[k][1]);
    }
}

// How far a curve can stray from the chords of its pieces (shape units):
// an eighth of its largest second derivative times the square of a piece's
// parameter step.
static double stray(const msdf_EdgeSegment *e)
{
    if (e->type != 3 && e->type != 4)
        return 0.0;
    double largest = 0.0;
    for (int k = 0; k + 2 < e->type; k++) {
        double ax = (double)e->p[k][0] - 2.0 * e->p[k + 1][0] + e->p[k + 2][0];
        double ay = (double)e->p[k][1] - 2.0 * e->p[k + 1][1] + e->p[k + 2][1];
        largest = fmax(largest, sqrt(ax * ax + ay * ay));
    }
    double second = (e->type == 3 ? 2.0 : 6.0) * largest;
    return second / (8.0 * curve_pieces * curve_pieces);
}

static void flatten(msdf_JunctionOutline *o)
{
    for (size_t e = 0; e < o->edge_count; e++) {
        const msdf_EdgeSegment *edge = o->edges[e];
        int n = piece_count(edge);
        float *at = &o->points[4 * (size_t)o->first_piece[e]];
        float start[2] = {0.0f, 0.0f};
        msdf_point(start, edge, 0.0);
        for (int k = 1; k <= n; k++, at += 4) {
            at[0] = start[0];
            at[1] = start[1];
            msdf_point(start, edge, (double)k / n);
            at[2] = start[0];
            at[3] = start[1];
        }
        o->work += work_point * ((uint64_t)n + 1);
    }
}

// --- Lists --------------------------------------------------------------------

// The bucket or band holding v, clamped to the grid (a NaN to its first).
static int grid_index(float v, float origin, float side, int count)
{
    double i = floor(((double)v - origin) / side);
    return !(i >= 0) ? 0 : i >= count ? count - 1 : (int)i;
}

static void grid_size(msdf_JunctionBuckets *b, const float *area, float reach, float side)
{
    b->reach = reach;
    b->side = side;
    b->columns = (int)fmin(ceil(((double)area[2] - area[0]) / side) + 1.0, 1 << 20);
    b->rows = (int)fmin(ceil(((double)area[3] - area[1]) / side) + 1.0, 1 << 20);
}

static size_t bucket_count(const msdf_JunctionBuckets *b)
{
    return (size_t)b->columns * (size_t)b->rows;
}

// The buckets a piece's box grown by grow covers, as column and row ranges.
static void piece_buckets(const msdf_JunctionOutline *o, const msdf_JunctionBuckets *b,
                          const float *piece, double grow, int *range)
{
    float x0 = (float)(fmin(piece[0], piece[2]) - grow), x1 = (float)(fmax(piece[0], piece[2]) + grow);
    float y0 = (float)(fmin(piece[1], piece[3]) - grow), y1 = (float)(fmax(piece[1], piece[3]) + grow);
    range[0] = grid_index(x0, o->origin[0], b->side, b->columns);
    range[1] = grid_index(y0, o->origin[1], b->side, b->rows);
    range[2] = grid_index(x1, o->origin[0], b->side, b->columns);
    range[3] = grid_index(y1, o->origin[1], b->side, b->rows);
}

// How far past its pieces an edge is listed: the reach, the curve's stray,
// and a margin for the float rounding of points and bounds.
static double listing_grow(const msdf_JunctionOutline *o, const msdf_JunctionBuckets *b,
                           size_t edge, double coordinate)
{
    return ((double)b->reach + o->strays[edge]) * (1.0 + 1.0 / 1024) + coordinate / 16384.0;
}

// Bucket entries of every edge, each edge once per bucket; with write,
// written into the lists. last holds, per bucket, the last edge listed.
static void fill_buckets(const msdf_JunctionOutline *o, msdf_JunctionBuckets *b, uint32_t *last,
                         double coordinate, bool write)
{
    for (size_t i = 0; i < bucket_count(b); i++)
        last[i] = UINT32_MAX;
    for (size_t e = 0; e < o->edge_count; e++) {
        double grow = listing_grow(o, b, e, coordinate);
        for (uint32_t k = o->first_piece[e]; k < o->first_piece[e + 1]; k++) {
            int r[4];
            piece_buckets(o, b, &o->points[4 * (size_t)k], grow, r);
            for (int row = r[1]; row <= r[3]; row++)
                for (int column = r[0]; column <= r[2]; column++) {
                    size_t i = (size_t)row * (size_t)b->columns + (size_t)column;
                    if (last[i] == (uint32_t)e)
                        continue;
                    last[i] = (uint32_t)e;
                    if (write)
                        b->edges[b->start[i + 1]++] = (uint32_t)e;
                    else
                        b->start[i + 1]++;
                }
        }
    }
}

static void band_range(const msdf_JunctionOutline *o, const float *piece, int *first, int *end)
{
    *first = grid_index(fminf(piece[1], piece[3]), o->origin[1], o->band_height, o->bands);
    *end = grid_index(fmaxf(piece[1], piece[3]), o->origin[1], o->band_height, o->bands) + 1;
}

static void fill_bands(msdf_JunctionOutline *o, bool write)
{
    for (uint32_t k = 0; k < o->first_piece[o->edge_count]; k++) {
        int first, end;
        band_range(o, &o->points[4 * (size_t)k], &first, &end);
        for (int b = first; b < end; b++) {
            if (write)
                o->band_pieces[o->band_start[b + 1]++] = k;
            else
                o->band_start[b + 1]++;
        }
    }
}

// Counts into starts[1..count] turned into offsets, shifted by one so that
// the writing pass advances starts[b + 1] from the list's start.
static uint64_t offsets(uint32_t *starts, size_t count)
{
    uint64_t total = 0;
    for (size_t b = 0; b < count; b++) {
        uint64_t n = starts[b + 1];
        starts[b + 1] = (uint32_t)total;
        total += n;
    }
    starts[0] = 0;
    return total;
}

// The entries the lists would hold, counted from the pieces' ranges alone
// (an edge counted once per piece and bucket: at least its entries).
static uint64_t entries_bound(const msdf_JunctionOutline *o, double coordinate)
{
    uint64_t total = 0;
    for (size_t e = 0; e < o->edge_count; e++) {
        double wide_grow = listing_grow(o, &o->wide, e, coordinate);
        double fine_grow = listing_grow(o, &o->fine, e, coordinate);
        for (uint32_t k = o->first_piece[e]; k < o->first_piece[e + 1]; k++) {
            int w[4], n[4], first, end;
            piece_buckets(o, &o->wide, &o->points[4 * (size_t)k], wide_grow, w);
            piece_buckets(o, &o->fine, &o->points[4 * (size_t)k], fine_grow, n);
            band_range(o, &o->points[4 * (size_t)k], &first, &end);
            total += (uint64_t)(w[2] - w[0] + 1) * (uint64_t)(w[3] - w[1] + 1) +
                     (uint64_t)(n[2] - n[0] + 1) * (uint64_t)(n[3] - n[1] + 1) + (uint64_t)(end - first);
        }
    }
    return total;
}

// Both passes over the pieces for one grid: counting, then writing; last
// is scratch of the grid's bucket count.
static void build_buckets(const msdf_JunctionOutline *o, msdf_JunctionBuckets *b, uint32_t *last,
                          double coordinate, const msdf_AllocCtx *ctx)
{
    size_t buckets = bucket_count(b);
    b->start = (uint32_t *)msdf_obtain(ctx, (buckets + 1) * sizeof(uint32_t));
    memset(b->start, 0, (buckets + 1) * sizeof(uint32_t));
    fill_buckets(o, b, last, coordinate, false);
    uint64_t entries = offsets(b->start, buckets);
    b->edges = (uint32_t *)msdf_obtain(ctx, (entries ? entries : 1) * sizeof(uint32_t));
    fill_buckets(o, b, last, coordinate, true);
}

static void release_all(msdf_JunctionOutline *o, const msdf_AllocCtx *ctx)
{
    void *blocks[] = {o->band_pieces, o->band_start,  o->fine.edges, o->fine.start,
                      o->wide.edges,  o->wide.start,  o->strays,     o->boxes,
                      o->points,      o->first_piece, (void *)o->edges};
    for (void *block : blocks)
        if (block)
            msdf_release(ctx, block);
}

static bool within(const msdf_JunctionOutline *o, uint64_t budget)
{
    return o->work <= budget;
}

int msdf_junctionOutline(msdf_JunctionOutline *o, const msdf_Contour *contours,
                         size_t contour_count, const float *area, const msdf_JunctionGrids *grids,
                         uint64_t budget, const msdf_AllocCtx *ctx)
{
    memset(o, 0, sizeof *o);
    o->edge_count = msdf_edgeCount(contours, contour_count);
    o->origin[0] = area[0];
    o->origin[1] = area[1];
    grid_size(&o->wide, area, grids->wide_reach, grids->wide_side);
    grid_size(&o->fine, area, grids->fine_reach, grids->fine_side);
    o->band_height = grids->band_height;
    o->bands = (int)fmin(ceil(((double)area[3] - area[1]) / o->band_height) + 1.0, 1 << 20);
    uint64_t cells = (uint64_t)bucket_count(&o->wide) + (uint64_t)bucket_count(&o->fine) + (uint64_t)o->bands;
    o->work = work_entry * cells;
    if (cells > msdf_junctionMaxEntries || !within(o, budget))
        return 0;

    size_t edges = o->edge_count ? o->edge_count : 1;
    o->edges = (const msdf_EdgeSegment **)msdf_obtain(ctx, edges * sizeof *o->edges);
    o->first_piece = (uint32_t *)msdf_obtain(ctx, (edges + 1) * sizeof *o->first_piece);
    o->boxes = (float *)msdf_obtain(ctx, edges * 4 * sizeof(float));
    o->strays = (double *)msdf_obtain(ctx, edges * sizeof(double));
    size_t e = 0;
    double coordinate = 0.0;
    o->first_piece[0] = 0;
    for (size_t c = 0; c < contour_count; c++)
        for (size_t k = 0; k < contours[c].edge_count; k++, e++) {
            o->edges[e] = &contours[c].edges[k];
            o->first_piece[e + 1] = o->first_piece[e] + (uint32_t)piece_count(o->edges[e]);
            control_box(&o->boxes[4 * e], o->edges[e]);
            o->strays[e] = stray(o->edges[e]);
            for (int j = 0; j < 4; j++)
                coordinate = fmax(coordinate, fabs((double)o->boxes[4 * e + j]));
        }
    size_t pieces = o->first_piece[o->edge_count];
    o->work += work_point * (uint64_t)(pieces + o->edge_count);
    if (!within(o, budget)) {
        release_all(o, ctx);
        return 0;
    }
    o->points = (float *)msdf_obtain(ctx, (pieces ? pieces : 1) * 4 * sizeof(float));
    flatten(o);

    uint64_t bound = entries_bound(o, coordinate);
    o->work += work_entry * bound;
    if (bound > msdf_junctionMaxEntries || !within(o, budget)) {
        release_all(o, ctx);
        return 0;
    }
    // The last edge per bucket, while counting and writing: a block of the
    // larger grid's bucket count, released before the lists are used.
    size_t most = bucket_count(&o->wide) > bucket_count(&o->fine) ? bucket_count(&o->wide) : bucket_count(&o->fine);
    uint32_t *last = (uint32_t *)msdf_obtain(ctx, most * sizeof(uint32_t));
    build_buckets(o, &o->wide, last, coordinate, ctx);
    build_buckets(o, &o->fine, last, coordinate, ctx);
    msdf_release(ctx, last);
    o->band_start = (uint32_t *)msdf_obtain(ctx, ((size_t)o->bands + 1) * sizeof(uint32_t));
    memset(o->band_start, 0, ((size_t)o->bands + 1) * sizeof(uint32_t));
    fill_bands(o, false);
    uint64_t band_entries = offsets(o->band_start, (size_t)o->bands);
    o->band_pieces = (uint32_t *)msdf_obtain(ctx, (band_entries ? band_entries : 1) * sizeof(uint32_t));
    fill_bands(o, true);
    return 1;
}

void msdf_releaseJunctionOutline(msdf_JunctionOutline *o, const msdf_AllocCtx *ctx)
{
    release_all(o, ctx);
    memset(o, 0, sizeof *o);
}

// --- Questions ----------------------------------------------------------------

int msdf_junctionInside(msdf_JunctionOutline *o, const float *p)
{
    int band = grid_index(p[1], o->origin[1], o->band_height, o->bands);
    uint32_t first = o->band_start[band], end = o->band_start[band + 1];
    o->work += work_band_piece * (uint64_t)(end - first);
    int winding = 0;
    for (uint32_t i = first; i < end; i++) {
        const float *piece = &o->points[4 * (size_t)o->band_pieces[i]];
        const float *a = piece, *b = piece + 2;
        if ((a[1] <= p[1]) == (b[1] <= p[1]))
            continue;
        double t = ((double)p[1] - a[1]) / ((double)b[1] - a[1]);
        if ((double)a[0] + t * ((double)b[0] - a[0]) > (double)p[0])
            winding += b[1] > a[1] ? 1 : -1;
    }
    return winding != 0;
}

static double box_distance_squared(const float *box, const float *p)
{
    double dx = fmax(fmax((double)box[0] - p[0], (double)p[0] - box[2]), 0.0);
    double dy = fmax(fmax((double)box[1] - p[1], (double)p[1] - box[3]), 0.0);
    return dx * dx + dy * dy;
}

// The exact distance, through the inline forms the culled field uses (the
// same bits as distance.cpp's).
static double edge_distance(msdf_JunctionOutline *o, const msdf_EdgeSegment *edge, const float *p)
{
    static const uint64_t work_by_type[] = {0, 0, (uint64_t)(msdf_workLine * distance_weight_share),
                                            (uint64_t)(msdf_workQuadratic * distance_weight_share),
                                            (uint64_t)(msdf_workCubic * distance_weight_share)};
    double param = 0;
    msdf_signedDistance none = {INFINITY, 1};
    o->work += edge->type >= 2 && edge->type <= 4 ? work_by_type[edge->type] : 0;
    return fabs(msdf_edgeDistInline(edge, p, &param, none).dist);
}

// A lower bound of the distance from p to edge e: the nearest of its
// pieces' chords less how far the curve strays from them, less a margin
// for the float rounding of the pieces' points.
static double chord_bound(msdf_JunctionOutline *o, uint32_t e, const float *p)
{
    uint32_t first = o->first_piece[e], end = o->first_piece[e + 1];
    o->work += work_chord * (uint64_t)(end - first);
    double nearest = INFINITY;
    for (uint32_t k = first; k < end; k++) {
        const float *piece = &o->points[4 * (size_t)k];
        double ax = piece[0], ay = piece[1], bx = (double)piece[2] - ax, by = (double)piece[3] - ay;
        double px = (double)p[0] - ax, py = (double)p[1] - ay;
        double length = bx * bx + by * by;
        double t = length > 0 ? fmin(fmax((px * bx + py * by) / length, 0.0), 1.0) : 0.0;
        double dx = px - t * bx, dy = py - t * by;
        nearest = fmin(nearest, dx * dx + dy * dy);
    }
    double margin = (fabs((double)p[0]) + fabs((double)p[1])) / 16384.0;
    return sqrt(nearest) - o->strays[e] * (1.0 + 1.0 / 1024) - margin;
}

// Whether edge e may be nearer to p than best: its box first, then, for a
// cubic, its chords (they cost less than its exact distance; for a line or
// a quadratic they do not).
static bool may_be_nearer(msdf_JunctionOutline *o, uint32_t e, const float *p, double best)
{
    if (box_distance_squared(&o->boxes[4 * (size_t)e], p) >= best * best)
        return false;
    return o->edges[e]->type != 4 || chord_bound(o, e, p) < best;
}

// Every listed edge that may be nearer than the best so far, in list order:
// the minimum does not depend on the order, and an edge left out is no
// nearer than the best.
double msdf_junctionDistance(msdf_JunctionOutline *o, const float *p, double reach)
{
    const msdf_JunctionBuckets *b = reach <= o->fine.reach ? &o->fine : &o->wide;
    int column = grid_index(p[0], o->origin[0], b->side, b->columns);
    int row = grid_index(p[1], o->origin[1], b->side, b->rows);
    size_t i = (size_t)row * (size_t)b->columns + (size_t)column;
    uint32_t first = b->start[i], end = b->start[i + 1];
    o->work += work_listed * (uint64_t)(end - first);
    double best = reach;
    for (uint32_t k = first; k < end; k++) {
        uint32_t e = b->edges[k];
        if (may_be_nearer(o, e, p, best))
            best = fmin(best, edge_distance(o, o->edges[e], p));
    }
    return best;
}
