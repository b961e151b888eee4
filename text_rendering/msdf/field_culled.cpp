// Distance field evaluation that measures only the edges that can be
// nearest: the field of msdf_evaluateField, bit for bit.
//
// Why leaving edges out is exact. Within one contour, a channel's record
// ends as the first edge, in contour order, among those whose exact distance
// has the smallest magnitude m, kept against later ones of that magnitude
// unless one has a smaller tie-break (a NaN tie-break never replaces).
// Edges whose exact magnitude exceeds m decide nothing: whatever they did to
// the record, the first edge of magnitude m replaces it. So an edge may be
// left out when a lower bound of its exact magnitude exceeds an upper bound
// of m, provided the edges that are measured are offered in contour order,
// as the reference offers them. Edges measured ahead of their turn (the
// seeds below) only tighten the upper bound; their values are offered at
// their turn.
//
// Lower bounds of an edge's exact magnitude at a sample point, and upper
// bounds of m over a region of texels (each edge's reach), are bounds.h's.
// Upper bounds of m at one texel: the exact magnitude of an edge already
// measured there.
//
// Per glyph, a table holds each edge's box and pieces, and for curves what
// the distance function computes alike from every origin. Per block of
// texels, each contour lists the edges that can be nearest somewhere in the
// block; per tile within the block, those of the block's that can be nearest
// in the tile. Per texel, each channel first measures the edge that was its
// nearest at the texel before; the box test then runs over the contour's
// candidates four at a time, and those it leaves in take their turn in
// contour order. Everything the texel's combination uses is computed for
// every contour, by the reference's steps. The tables live on the stack
// (about 146 KiB): a glyph with more edges or contours than they hold takes
// a block of the allocator context for them.
//
// Sections: the glyph's table; regions and their lists; one contour at one
// sample point; combination at one sample point; texel pass.
#include <math.h>
#include <stdint.h>
#include <string.h>
#ifdef __SSE__
#include <xmmintrin.h>
#endif

#include "bounds.h"
#include "distance_inline.h"
#include "combine.h"
#include "sampling.h"
#include "stages.h"

enum {
    block_size = 32,       // texels on a side of a block: lists from every edge
    tile_size = 8,         // texels on a side of a tile: lists from its block's
    edge_capacity = 256,   // edges with a channel, all contours of a glyph
    cubic_capacity = 64,   // cubics whose constants the table keeps
    contour_capacity = 64,
    channel_count = 3,
    mask_bits = 64,   // candidates whose box test runs before any is measured
    group_width = 4,  // box tests in one vector operation
    no_candidate = -1,
};

// Work units of one exact measurement, by edge type (2 line, 3 quadratic,
// 4 cubic; others measure nothing).
static const uint64_t measure_work[8] = {0, 0, msdf_workLine, msdf_workQuadratic, msdf_workCubic,
                                         0, 0, 0};

static_assert(msdf_edgeColor_red == 1 << 0 && msdf_edgeColor_green == 1 << 1 &&
                  msdf_edgeColor_blue == 1 << 2,
              "channel ch is colour bit ch");

// One edge with a channel: its box (unbounded for a type without distance),
// colour bits, pieces, its slot in the cubic table or no_candidate, a
// line's or quadratic's constants and its ends.
typedef struct msdf_EdgeInfo {
    const msdf_EdgeSegment *edge;
    msdf_Box box;
    int channels;
    int cubic;
    int type;               // the edge's, kept here with what a measurement counts
    uint32_t measure_work;
    msdf_Pieces pieces;
    union {
        msdf_Line line;
        msdf_Quadratic quadratic;
    } constants;
    msdf_EdgeEnd ends[2];  // where pseudo-distances before the start and after the end measure from
} msdf_EdgeInfo;

// The glyph's edges with a channel, contour after contour, in contour
// order: contour j's are info[first[j] .. first[j + 1]).
// work counts what the evaluation has done so far, in work units.
typedef struct msdf_Glyph {
    size_t contour_count;
    double slack;  // the absolute slack
    int *first;    // contour_count + 1 entries
    msdf_EdgeInfo *info;
    msdf_Cubic *cubic;
    int cubic_slots;
    const msdf_EdgeInfo **every;  // &info[0], &info[1], ...: the whole glyph
    uint64_t *work;
} msdf_Glyph;

// The candidates of one contour over a region: entries first .. first +
// count - 1 of its lists, in contour order. bound: per channel, an
// upper bound of the nearest exact magnitude at every sample point of the
// region, and bound_limit its culling limit. seed: per channel, the
// candidate measured first at the next texel.
typedef struct msdf_ContourList {
    int first, count;
    double bound[channel_count];
    double bound_limit[channel_count];
    int seed[channel_count];
} msdf_ContourList;

// The candidates of every contour for a block or a tile: each one's entry
// of the glyph's table (a pointer: the scan reads it for every candidate it
// offers, with no index to scale), and its box and colour once more, a field per
// array, for the texels' box test, which reads group_width entries at a
// time (the arrays are that much longer).
// row_dy2 holds each candidate's squared vertical box distance from the
// sample row being evaluated (tiles only); length counts the entries with
// the padding after the last.
typedef struct msdf_Lists {
    msdf_Box samples;  // the box of the region's sample points
    const msdf_EdgeInfo **info;
    float *x0, *y0, *x1, *y1;
    float *row_dy2;
    int *channels;
    int length;
    msdf_ContourList *contours;
} msdf_Lists;

// --- Table storage -----------------------------------------------------------

// How many entries a glyph's tables need.
typedef struct msdf_TableSize {
    size_t contours, edges, cubic_slots;
} msdf_TableSize;

// Each array starts on a boundary of this many bytes.
static const size_t table_alignment = 64;

static constexpr size_t aligned(size_t bytes)
{
    return (bytes + table_alignment - 1) / table_alignment * table_alignment;
}

static constexpr size_t list_bytes(size_t contours, size_t edges)
{
    return aligned(edges * sizeof(msdf_EdgeInfo *)) +
           5 * aligned((edges + group_width) * sizeof(float)) +
           aligned((edges + group_width) * sizeof(int)) +
           aligned(contours * sizeof(msdf_ContourList));
}

// The glyph's table, a pointer to each entry, and a block's and a tile's
// lists.
static constexpr size_t table_bytes(size_t contours, size_t edges, size_t cubic_slots)
{
    return aligned((contours + 1) * sizeof(int)) + aligned(edges * sizeof(msdf_EdgeInfo)) +
           aligned(cubic_slots * sizeof(msdf_Cubic)) + aligned(edges * sizeof(msdf_EdgeInfo *)) +
           2 * list_bytes(contours, edges);
}

// What most glyphs need fits on the stack; larger ones take a block of the
// context for the evaluation.
static const size_t stack_table_bytes = table_bytes(contour_capacity, edge_capacity, cubic_capacity);

// A context's block is only as aligned as malloc's; the tables start on the
// next boundary within it.
static unsigned char *align_up(unsigned char *space)
{
    uintptr_t a = (uintptr_t)space;
    return space + (table_alignment - a % table_alignment) % table_alignment;
}

// The next array of count entries of size bytes from *space.
static void *carve(unsigned char **space, size_t count, size_t size)
{
    void *array = *space;
    *space += aligned(count * size);
    return array;
}

static void carve_lists(msdf_Lists *l, unsigned char **space, const msdf_TableSize *n)
{
    l->info = (const msdf_EdgeInfo **)carve(space, n->edges, sizeof(msdf_EdgeInfo *));
    l->x0 = (float *)carve(space, n->edges + group_width, sizeof(float));
    l->y0 = (float *)carve(space, n->edges + group_width, sizeof(float));
    l->x1 = (float *)carve(space, n->edges + group_width, sizeof(float));
    l->y1 = (float *)carve(space, n->edges + group_width, sizeof(float));
    l->row_dy2 = (float *)carve(space, n->edges + group_width, sizeof(float));
    l->channels = (int *)carve(space, n->edges + group_width, sizeof(int));
    l->contours = (msdf_ContourList *)carve(space, n->contours, sizeof(msdf_ContourList));
}

// Points the glyph's table and both lists into space, table_bytes(n) long.
static void carve_tables(msdf_Glyph *glyph, msdf_Lists *block, msdf_Lists *tile,
                         unsigned char *space, const msdf_TableSize *n)
{
    glyph->first = (int *)carve(&space, n->contours + 1, sizeof(int));
    glyph->info = (msdf_EdgeInfo *)carve(&space, n->edges, sizeof(msdf_EdgeInfo));
    glyph->cubic = (msdf_Cubic *)carve(&space, n->cubic_slots, sizeof(msdf_Cubic));
    glyph->cubic_slots = (int)n->cubic_slots;
    glyph->every = (const msdf_EdgeInfo **)carve(&space, n->edges, sizeof(msdf_EdgeInfo *));
    carve_lists(block, &space, n);
    carve_lists(tile, &space, n);
}

// The entries the glyph's tables need: every edge with a channel, and a
// slot for every cubic among them when the tables leave the stack.
static msdf_TableSize table_size(const msdf_Contour *contours, size_t contour_count)
{
    msdf_TableSize n = {contour_count, 0, 0};
    for (size_t j = 0; j < contour_count; j++)
        for (size_t k = 0; k < contours[j].edge_count; k++) {
            const msdf_EdgeSegment *e = &contours[j].edges[k];
            if (e->color & msdf_edgeColor_white) {
                n.edges++;
                n.cubic_slots += e->type == STBTT_vcubic;
            }
        }
    return n;
}

static int fits_the_stack(const msdf_TableSize *n)
{
    return n->contours <= contour_capacity && n->edges <= edge_capacity &&
           n->cubic_slots <= cubic_capacity;
}

// --- The glyph's table -------------------------------------------------------

// The sample point is monotonic in x and in y.
static msdf_Box sample_box(const msdf_Geometry *g, float scale, int x0, int y0, int x1, int y1)
{
    msdf_Vec2 a, b;
    msdf_samplePoint(a, x0, y0, g, scale);
    msdf_samplePoint(b, x1, y1, g, scale);
    msdf_Box box = {a[0] < b[0] ? a[0] : b[0], a[1] < b[1] ? a[1] : b[1],
                    a[0] > b[0] ? a[0] : b[0], a[1] > b[1] ? a[1] : b[1]};
    return box;
}

// The table of every edge with a channel, into arrays carved for it. An
// edge without a channel never enters a record, so it has no entry. A cubic
// beyond the cubic slots computes its constants at each measurement.
static void make_table(msdf_Glyph *glyph, const msdf_Contour *contours, size_t contour_count,
                       const msdf_Box *all_samples)
{
    glyph->contour_count = contour_count;
    glyph->slack = msdf_glyphSlack(contours, contour_count, all_samples);
    int n = 0, cubics = 0;
    for (size_t j = 0; j < contour_count; j++) {
        glyph->first[j] = n;
        for (size_t k = 0; k < contours[j].edge_count; k++) {
            const msdf_EdgeSegment *e = &contours[j].edges[k];
            int channels = e->color & msdf_edgeColor_white;
            if (!channels)
                continue;
            msdf_EdgeInfo *info = &glyph->info[n++];
            info->edge = e;
            info->type = e->type;
            info->measure_work = measure_work[e->type & 7];
            info->box = msdf_controlBox(e);
            info->channels = channels;
            info->pieces = msdf_cutIntoPieces(e);
            info->cubic = no_candidate;
            if (e->type == STBTT_vline)
                msdf_linePrepare(&info->constants.line, e);
            if (e->type == STBTT_vcurve)
                msdf_quadraticPrepare(&info->constants.quadratic, e);
            msdf_edgeEnd(&info->ends[0], e, 0);
            msdf_edgeEnd(&info->ends[1], e, 1);
            if (e->type == STBTT_vcubic && cubics < glyph->cubic_slots) {
                info->cubic = cubics;
                msdf_cubicPrepare(&glyph->cubic[cubics++], e);
            }
        }
    }
    glyph->first[contour_count] = n;
    for (int i = 0; i < n; i++)
        glyph->every[i] = &glyph->info[i];
}

// --- Regions and their lists -------------------------------------------------

// The squared distance from the region's centre that the edge's reach
// comes from, msdf_edgeCentreDistance2's: a line's and a quadratic's from
// the table's pieces, a cubic's from the table's starts where it keeps
// them.
static inline double centre_distance2(const msdf_Reach *r, const msdf_EdgeInfo *info,
                                      const msdf_Glyph *glyph)
{
    if (info->type == STBTT_vline)
        return msdf_lineCentreDistance2(r, &info->pieces);
    if (info->type == STBTT_vcurve)
        return msdf_quadraticCentreDistance2(r, &info->pieces);
    const msdf_Vec2 *starts = info->cubic != no_candidate ? glyph->cubic[info->cubic].start : NULL;
    return msdf_edgeCentreDistance2(r, info->edge, starts);
}

// Each channel's bound over a region as the lists take it: the smallest
// widened reach of the channel's edges so far, and the first edge with it
// (its seed).
typedef struct msdf_RegionBounds {
    double bound[channel_count];
    int seed[channel_count];
} msdf_RegionBounds;

static void open_bounds(msdf_RegionBounds *b)
{
    for (int ch = 0; ch < channel_count; ch++) {
        b->bound[ch] = msdf_farDistance;
        b->seed[ch] = no_candidate;
    }
}

// What an edge's reach gains in each channel: nothing in its own, infinity
// in the others, so that every channel's test is the same select.
static const double outside_colour[msdf_edgeColor_white + 1][channel_count] = {
    {INFINITY, INFINITY, INFINITY}, {0.0, INFINITY, INFINITY}, {INFINITY, 0.0, INFINITY},
    {0.0, 0.0, INFINITY},           {INFINITY, INFINITY, 0.0}, {0.0, INFINITY, 0.0},
    {INFINITY, 0.0, 0.0},           {0.0, 0.0, 0.0},
};

// Offers the edge source, of the colour channels and squared distance d2
// from the centre, to the bounds. Every channel is tested, the others'
// with an infinite reach, with no branch: a loop over the edge's colour
// bits, or a test of each bit, mispredicts from edge to edge.
static inline void take_bound(msdf_RegionBounds *b, int channels, double d2,
                              const msdf_Reach *r, double slack, int source)
{
    const double *outside = outside_colour[channels];
    double reach = msdf_widened(msdf_reachFrom(r, d2), slack);
#pragma GCC unroll 3
    for (int ch = 0; ch < channel_count; ch++) {
        double own = reach + outside[ch];
        int lower = own < b->bound[ch];
        b->bound[ch] = lower ? own : b->bound[ch];
        b->seed[ch] = lower ? source : b->seed[ch];
    }
}

// The squared limits of the channels, and for each set of channel bits
// the largest of its channels' limits: an edge is measured when its squared
// lower bound is within the limit of its colour.
typedef struct msdf_Limits {
    double channel[channel_count];
    double colour[msdf_edgeColor_white + 1];
} msdf_Limits;

// For each set of channel bits, the largest of its channels' r, g, b.
static inline void largest_of_each_colour(double *colour, double r, double g, double b)
{
    double rg = r > g ? r : g;
    colour[msdf_edgeColor_black] = -INFINITY;
    colour[msdf_edgeColor_red] = r;
    colour[msdf_edgeColor_green] = g;
    colour[msdf_edgeColor_yellow] = rg;
    colour[msdf_edgeColor_blue] = b;
    colour[msdf_edgeColor_magenta] = r > b ? r : b;
    colour[msdf_edgeColor_cyan] = g > b ? g : b;
    colour[msdf_edgeColor_white] = rg > b ? rg : b;
}

static void colour_limits(msdf_Limits *l)
{
    largest_of_each_colour(l->colour, l->channel[0], l->channel[1], l->channel[2]);
}

// A region's limits, and for each set of channel bits how near the
// region's centre a piece must come: the square root of its colour's limit
// plus the half diagonal (the root of the largest limit is the largest
// root, so the roots are taken per channel).
typedef struct msdf_RegionLimits {
    msdf_Limits squared;
    double piece_reach[msdf_edgeColor_white + 1];
} msdf_RegionLimits;

static void region_limits(msdf_RegionLimits *l, double half_diagonal)
{
    const double *channel = l->squared.channel;
    colour_limits(&l->squared);
    largest_of_each_colour(l->piece_reach, sqrt(channel[0]), sqrt(channel[1]), sqrt(channel[2]));
    for (int c = msdf_edgeColor_red; c <= msdf_edgeColor_white; c++)
        l->piece_reach[c] += half_diagonal;
}

// An edge can be nearest somewhere in the region unless its box, or every
// piece, is beyond the limit of each of its channels (the limits of its
// colour); a piece is judged from the region's centre, which every sample
// point is within half the diagonal of.
static int is_near(const msdf_EdgeInfo *info, const msdf_Box *samples, const msdf_Reach *reach,
                   const msdf_RegionLimits *limits)
{
    if ((double)msdf_boxDistance2Selecting(&info->box, samples) >
        limits->squared.colour[info->channels])
        return 0;
    return !msdf_piecesBeyondSelecting(&info->pieces, reach->cx, reach->cy,
                                       limits->piece_reach[info->channels]);
}

// Of n candidates of one contour (table entries from, in contour order),
// the list of those that can be nearest somewhere in l's region (its
// centre and half diagonal region, computed once for every contour), from
// entry first on. The region is copied: the stores to the lists could
// alias it.
static void list_contour(const msdf_Glyph *glyph, msdf_Lists *l, const msdf_Reach *region,
                         msdf_ContourList *cl, const msdf_EdgeInfo *const *from, int n, int first)
{
    *glyph->work += (uint64_t)n * msdf_workListing;
    const msdf_Reach reach = *region;
    msdf_RegionBounds bounds;
    open_bounds(&bounds);
    for (int k = 0; k < n; k++) {
        const msdf_EdgeInfo *info = from[k];
        take_bound(&bounds, info->channels, centre_distance2(&reach, info, glyph), &reach,
                   glyph->slack, k);
    }
    msdf_RegionLimits limits;
    // Unrolled, every index of the bounds is constant and they stay in
    // registers through the candidates' loop.
#pragma GCC unroll 3
    for (int ch = 0; ch < channel_count; ch++) {
        cl->bound[ch] = bounds.bound[ch];
        limits.squared.channel[ch] = msdf_cullingLimit(bounds.bound[ch], glyph->slack);
        cl->bound_limit[ch] = limits.squared.channel[ch];
    }
    region_limits(&limits, reach.half_diagonal);
    // The samples' box, the seeds and the arrays in locals: the stores to
    // the arrays could alias the lists.
    const msdf_Box samples = l->samples;
    int seed[channel_count] = {no_candidate, no_candidate, no_candidate};
    const msdf_EdgeInfo **listed = &l->info[first];
    float *x0 = &l->x0[first], *y0 = &l->y0[first], *x1 = &l->x1[first], *y1 = &l->y1[first];
    int *channels = &l->channels[first];
    int kept = 0;
    for (int k = 0; k < n; k++) {
        const msdf_EdgeInfo *info = from[k];
        if (!is_near(info, &samples, &reach, &limits))
            continue;
#pragma GCC unroll 3
        for (int ch = 0; ch < channel_count; ch++)
            seed[ch] = bounds.seed[ch] == k ? kept : seed[ch];
        listed[kept] = info;
        x0[kept] = info->box.x0;
        y0[kept] = info->box.y0;
        x1[kept] = info->box.x1;
        y1[kept] = info->box.y1;
        channels[kept] = info->channels;
        kept++;
    }
#pragma GCC unroll 3
    for (int ch = 0; ch < channel_count; ch++)
        cl->seed[ch] = seed[ch];
    cl->first = first;
    cl->count = kept;
}

// After the last candidate, a group of boxes at infinity and of no colour:
// the texels' box test reads them and finds them beyond every limit.
static void pad_lists(msdf_Lists *l, int count)
{
    for (int i = count; i < count + group_width; i++) {
        l->x0[i] = l->y0[i] = l->x1[i] = l->y1[i] = INFINITY;
        l->channels[i] = msdf_edgeColor_black;
    }
    l->length = count + group_width;
}

static void list_block(const msdf_Glyph *glyph, msdf_Lists *block)
{
    const msdf_EdgeInfo *const *every = glyph->every;
    const msdf_Reach reach = msdf_regionReach(&block->samples);
    int first = 0;
    for (size_t j = 0; j < glyph->contour_count; j++) {
        int start = glyph->first[j];
        list_contour(glyph, block, &reach, &block->contours[j], &every[start],
                     glyph->first[j + 1] - start, first);
        first += block->contours[j].count;
    }
    pad_lists(block, first);
}

// A tile's lists come from its block's.
static void list_tile(const msdf_Glyph *glyph, msdf_Lists *tile, const msdf_Lists *block)
{
    const msdf_Reach reach = msdf_regionReach(&tile->samples);
    int first = 0;
    for (size_t j = 0; j < glyph->contour_count; j++) {
        const msdf_ContourList *from = &block->contours[j];
        list_contour(glyph, tile, &reach, &tile->contours[j], &block->info[from->first],
                     from->count, first);
        first += tile->contours[j].count;
    }
    pad_lists(tile, first);
}

// --- One contour at one sample point -----------------------------------------

// A curve's distance, called: inlined where it is measured, it would crowd
// the scan's registers. Its own body is flattened, so the distance
// functions it dispatches to are not calls of their own.
__attribute__((noinline, flatten)) static msdf_signedDistance curve_distance(
    const msdf_Glyph *glyph, const msdf_EdgeInfo *info, const float *p, double *param)
{
    if (info->cubic != no_candidate)
        return msdf_cubicDistPrepared(&glyph->cubic[info->cubic], info->edge, p, param);
    if (info->type == STBTT_vcurve)
        return msdf_quadraticDistForField(&info->constants.quadratic, info->edge, p, param);
    *param = 0.0;  // a type without distance sets none
    return msdf_edgeDistInline(info->edge, p, param, msdf_noEdge.min_distance);
}

// A line's distance is short enough to inline where it is measured; the
// curves' are called. Each distance function sets *param on every path.
static inline msdf_signedDistance exact_distance(const msdf_Glyph *glyph,
                                                 const msdf_EdgeInfo *info, const float *p,
                                                 double *param)
{
    *glyph->work += info->measure_work;
    if (info->type == STBTT_vline)
        return msdf_linearDistPrepared(&info->constants.line, info->edge, p, param);
    return curve_distance(glyph, info, p, param);
}

// Exact distances measured ahead of their turn in contour order: the
// channels' seeds, each measured once, with the culling limit of its
// magnitude. Unused slots hold no_candidate.
typedef struct msdf_Seeds {
    int count;
    int index[channel_count];
    msdf_signedDistance distance[channel_count];
    double param[channel_count];
    double limit[channel_count];
} msdf_Seeds;

static int seed_slot(const msdf_Seeds *s, int index)
{
    return index == s->index[0]   ? 0
           : index == s->index[1] ? 1
           : index == s->index[2] ? 2
                                  : no_candidate;
}

// Measures the seeds; each channel's limit is that of its seed's magnitude
// or of the region's bound, whichever is smaller. The culling limit never
// decreases as the magnitude grows, so the smaller limit is the limit of the
// smaller magnitude: each is computed once, the bound's with the lists.
static void measure_seeds(const msdf_Glyph *glyph, const msdf_EdgeInfo *const *listed,
                          const msdf_ContourList *cl, const float *p, msdf_Seeds *seeds,
                          msdf_Limits *limits)
{
    seeds->count = 0;
    for (int ch = 0; ch < channel_count; ch++)
        seeds->index[ch] = no_candidate;
    // Unrolled, the search for an earlier channel's seed compares only with
    // the slots that can be in use: none for the first channel.
#pragma GCC unroll 3
    for (int ch = 0; ch < channel_count; ch++) {
        double limit = cl->bound_limit[ch];
        int k = cl->seed[ch];
        if (k != no_candidate) {
            int slot = seed_slot(seeds, k);
            if (slot == no_candidate) {
                slot = seeds->count++;
                seeds->index[slot] = k;
                seeds->distance[slot] =
                    exact_distance(glyph, listed[k], p, &seeds->param[slot]);
                seeds->limit[slot] =
                    msdf_cullingLimit(fabs(seeds->distance[slot].dist), glyph->slack);
            }
            limit = seeds->limit[slot] < limit ? seeds->limit[slot] : limit;
        }
        limits->channel[ch] = limit;
    }
    colour_limits(limits);
}

// The turn of the tile's entry i, the contour's k-th candidate, whose box
// is within limit, its colour's: measured (or its seed's value taken)
// unless its pieces rule it out, then offered to its channels as the
// reference offers an edge. A channel that takes it seeds from it next and
// narrows its limit; taken[ch] is the edge's table entry.
static void offer_candidate(const msdf_Glyph *glyph, const msdf_Lists *tile, int i, int k,
                            double limit, msdf_ContourList *cl, const msdf_Seeds *seeds,
                            msdf_Limits *limits, const float *p,
                            msdf_EdgePoint *record[channel_count],
                            const msdf_EdgeInfo *taken[channel_count])
{
    const msdf_EdgeInfo *info = tile->info[i];
    msdf_signedDistance candidate;
    double param;
    double narrowed;
    int slot = seed_slot(seeds, k);
    if (slot != no_candidate) {
        candidate = seeds->distance[slot];
        param = seeds->param[slot];
        narrowed = seeds->limit[slot];
    } else {
        if (msdf_piecesBeyond(&info->pieces, p[0], p[1], sqrt(limit)))
            return;
        candidate = exact_distance(glyph, info, p, &param);
        narrowed = msdf_cullingLimit(fabs(candidate.dist), glyph->slack);
    }
    int tightened = 0;
    // Channel ch is colour bit ch: only the edge's own channels are visited.
#pragma GCC unroll 3
    for (int ch = 0; ch < channel_count; ch++) {
        if (!(info->channels >> ch & 1))
            continue;
        msdf_EdgePoint *r = record[ch];
        if (msdf_signedCompareInline(candidate, r->min_distance)) {
            r->min_distance = candidate;
            r->near_param = param;
            taken[ch] = info;
            cl->seed[ch] = k;
            if (narrowed < limits->channel[ch]) {
                limits->channel[ch] = narrowed;
                tightened = 1;
            }
        }
    }
    if (tightened)
        colour_limits(limits);
}

typedef float msdf_Group __attribute__((vector_size(group_width * sizeof(float))));
typedef int msdf_GroupMask __attribute__((vector_size(group_width * sizeof(int))));

static msdf_Group load_group(const float *v)
{
    msdf_Group g;
    memcpy(&g, v, sizeof g);
    return g;
}

static msdf_Group group_max(msdf_Group a, msdf_Group b)
{
    return a > b ? a : b;
}

// Bit k set when lane k of the comparison holds.
static unsigned group_bits(msdf_GroupMask within)
{
#ifdef __SSE__
    return (unsigned)_mm_movemask_ps((__m128)within);
#else
    return (unsigned)((within[0] & 1) | (within[1] & 2) | (within[2] & 4) | (within[3] & 8));
#endif
}

static const msdf_Group group_zero = {0.0f, 0.0f, 0.0f, 0.0f};

// A box's distance from a coordinate along one axis (0 within it), four
// boxes at a time.
static msdf_Group group_gap(const float *lo, const float *hi, msdf_Group at)
{
    return group_max(group_max(load_group(lo) - at, at - load_group(hi)), group_zero);
}

// The squares of every candidate's vertical box distance from the row's
// sample y: the same at each texel of the row, so computed once for it.
static void row_distances(msdf_Lists *l, float y)
{
    const msdf_Group py = {y, y, y, y};
    for (int i = 0; i < l->length; i += group_width) {
        msdf_Group dy = group_gap(&l->y0[i], &l->y1[i], py);
        msdf_Group dy2 = dy * dy;
        memcpy(&l->row_dy2[i], &dy2, sizeof dy2);
    }
}

// The squared box distances of candidates first .. first + n - 1 of the
// lists into lower, and a bit for each within the widest channel's limit
// (widened to float, which the slacks cover): offer_candidate holds each
// to its own colour's limit, so a wider test here only offers more. The
// lists' arrays are long enough for a whole group past the end; the row's
// vertical distances are row_distances'.
static uint64_t near_mask(const msdf_Lists *l, int first, int n, const float *p,
                          const msdf_Limits *limits, float *lower)
{
    const float widest = (float)limits->colour[msdf_edgeColor_white] * (1.0f + 0x1p-20f);
    const msdf_Group limit = {widest, widest, widest, widest};
    const msdf_Group px = {p[0], p[0], p[0], p[0]};
    uint64_t near = 0;
    for (int k = 0; k < n; k += group_width) {
        int i = first + k;
        msdf_Group dx = group_gap(&l->x0[i], &l->x1[i], px);
        msdf_Group d2 = dx * dx + load_group(&l->row_dy2[i]);
        msdf_GroupMask within = d2 <= limit;
        memcpy(&lower[k], &d2, sizeof d2);
        near |= (uint64_t)group_bits(within) << k;
    }
    return n == mask_bits ? near : near & (((uint64_t)1 << n) - 1);
}

// The nearest edge of the contour in each channel by true distance: the
// records the reference's scan over every edge of the contour ends with.
// The box test runs first over a run of candidates without branching, into
// a mask of those within their colour's limit; only those then take their
// turn, in contour order, against the limits as they narrow.
static void nearest_edges(const msdf_Glyph *glyph, const msdf_Lists *tile, msdf_ContourList *cl,
                          const float *p, msdf_EdgePoint *record[channel_count],
                          const msdf_EdgeInfo *taken[channel_count])
{
    msdf_Seeds seeds;
    msdf_Limits limits;
    *glyph->work += msdf_workContour + (uint64_t)cl->count * msdf_workBoxTest;
    measure_seeds(glyph, &tile->info[cl->first], cl, p, &seeds, &limits);

    for (int first = 0; first < cl->count; first += mask_bits) {
        int n = cl->count - first < mask_bits ? cl->count - first : mask_bits;
        float lower[mask_bits];
        uint64_t near = near_mask(tile, cl->first + first, n, p, &limits, lower);
        for (; near; near &= near - 1) {
            int k = __builtin_ctzll(near);
            int i = cl->first + first + k;
            // The box test against the colour's limit as it stands now,
            // ahead of the call, which most candidates it refuses never make.
            double limit = limits.colour[tile->channels[i]];
            if ((double)lower[k] > limit)
                continue;
            offer_candidate(glyph, tile, i, first + k, limit, cl, &seeds, &limits, p, record,
                            taken);
        }
    }
}

// --- Combination at one sample point ----------------------------------------

// The empty record a contour's scan starts from. Its edge pointer is the
// reference's: here the table entry in taken[] stands for it and nothing
// reads it, so it is left unset.
static inline void empty_records(msdf_EdgePoint *r, msdf_EdgePoint *g, msdf_EdgePoint *b)
{
    r->min_distance = g->min_distance = b->min_distance = msdf_noEdge.min_distance;
    r->near_param = g->near_param = b->near_param = msdf_noEdge.near_param;
}

// The shape-wide record of a channel needs only its distance: 1 when the
// contour's record replaces it.
static int merge_nearer(msdf_signedDistance *shape, const msdf_EdgePoint *contour)
{
    int taken = msdf_signedCompareInline(contour->min_distance, *shape);
    if (taken)
        *shape = contour->min_distance;
    return taken;
}

// Records of one evaluation of the same edge hold the same values, so
// their pseudo-distances are equal: one is computed, the others copied. A
// record's edge is known by its table entry, taken[ch]; the end measured
// from comes from there. Inline: each call names its channel, so the search
// for an earlier record of the same edge unrolls to ch comparisons.
static inline void to_pseudo_beyond(msdf_EdgePoint *const record[],
                                    const msdf_EdgeInfo *const taken[], int ch, const float *p)
{
    msdf_EdgePoint *channel = record[ch];
    for (int done = 0; done < ch; done++)
        if (taken[done] == taken[ch]) {
            channel->min_distance = record[done]->min_distance;
            return;
        }
    int before_start = channel->near_param < 0;
    msdf_pseudoFromEnd(&channel->min_distance, p, &taken[ch]->ends[before_start ? 0 : 1],
                       before_start);
}

// Within 0 to 1 (or NaN) the pseudo-distance changes nothing: most records
// stop at that test. A channel that took no edge keeps the empty record's
// parameter, 0, so it never goes further.
static inline void to_pseudo(msdf_EdgePoint *const record[], const msdf_EdgeInfo *const taken[],
                             int ch, const float *p)
{
    double t = record[ch]->near_param;
    if (t < 0 || t > 1)
        to_pseudo_beyond(record, taken, ch, p);
}

// A glyph of one contour: msdf_combineContours's outcome in closed form.
// With a single contour, the side it finds is the contour's own when the
// texel is inside it, and otherwise the contour has a winding other than the
// texel's; either way the contour's distances are taken when its winding is
// not 0 and its median is below the sentinels, else none. The shape-wide
// channels are the contour's where it took an edge and the empty record's
// elsewhere, which the contour's channel then holds too: they are the
// contour's distances, and replace the outcome's when their median equals
// the outcome's. The per-contour block is scratch to the caller, so the
// contour's distances are not stored there.
static msdf_MultiDistance lone_contour_distance(const msdf_Glyph *glyph, msdf_Lists *tile,
                                                const float *p, int winding)
{
    msdf_EdgePoint r, g, b;
    empty_records(&r, &g, &b);
    msdf_EdgePoint *record[channel_count] = {&r, &g, &b};
    const msdf_EdgeInfo *taken[channel_count] = {NULL, NULL, NULL};
    nearest_edges(glyph, tile, &tile->contours[0], p, record, taken);

    to_pseudo(record, taken, 0, p);
    to_pseudo(record, taken, 1, p);
    to_pseudo(record, taken, 2, p);
    msdf_MultiDistance sd = {r.min_distance.dist, g.min_distance.dist, b.min_distance.dist,
                             msdf_channelMedian(&r, &g, &b)};

    // Not taken, the outcome is the sentinels', whose median equals the
    // contour's only when that is the sentinel too.
    const double far = msdf_farDistance;
    if ((winding != 0 && fabs(sd.med) < far) || sd.med == -far)
        return sd;
    msdf_MultiDistance none = {-far, -far, -far, -far};
    return none;
}

// What the combination gathers from the contours in turn: the shape-wide
// records (copies of a contour's from before its pseudo-distance) and
// their converted values, the nearest contour's winding, and the nearest
// contour of each winding that the texel lies inside.
typedef struct msdf_Gathered {
    msdf_signedDistance shape[channel_count];
    msdf_signedDistance shape_pseudo[channel_count];
    double nearest;
    int winding;
    double pos_dist, neg_dist;
} msdf_Gathered;

// One contour's step of the reference's combination. Inline at both calls:
// at the first, against the empty state, the comparisons fold.
static inline __attribute__((always_inline)) void gather_contour(
    const msdf_Glyph *glyph, msdf_Lists *tile, const float *p, size_t j, int contour_winding,
    msdf_MultiDistance *contour_sd, msdf_Gathered *c)
{
    msdf_EdgePoint r, g, b;
    empty_records(&r, &g, &b);
    msdf_EdgePoint *record[channel_count] = {&r, &g, &b};
    const msdf_EdgeInfo *taken[channel_count] = {NULL, NULL, NULL};
    nearest_edges(glyph, tile, &tile->contours[j], p, record, taken);
    int took_r = merge_nearer(&c->shape[0], &r);
    int took_g = merge_nearer(&c->shape[1], &g);
    int took_b = merge_nearer(&c->shape[2], &b);

    double m = fabs(msdf_channelMedian(&r, &g, &b));
    if (c->nearest > m) {
        c->nearest = m;
        c->winding = -contour_winding;
    }

    to_pseudo(record, taken, 0, p);
    to_pseudo(record, taken, 1, p);
    to_pseudo(record, taken, 2, p);
    if (took_r)
        c->shape_pseudo[0] = r.min_distance;
    if (took_g)
        c->shape_pseudo[1] = g.min_distance;
    if (took_b)
        c->shape_pseudo[2] = b.min_distance;
    msdf_keepContour(contour_sd, contour_winding, &r, &g, &b, &c->pos_dist, &c->neg_dist);
}

// The reference's combination of the contours, step for step; the first
// contour's step apart from the loop.
static msdf_MultiDistance sample_distance(const msdf_Glyph *glyph, msdf_Lists *tile,
                                          const float *p, const int *windings,
                                          msdf_MultiDistance *contour_sd)
{
    if (glyph->contour_count == 1)
        return lone_contour_distance(glyph, tile, p, windings[0]);
    const msdf_signedDistance empty = msdf_noEdge.min_distance;
    msdf_Gathered c = {{empty, empty, empty}, {empty, empty, empty}, msdf_farDistance, 0,
                       -msdf_farDistance, msdf_farDistance};
    size_t contour_count = glyph->contour_count;
    gather_contour(glyph, tile, p, 0, windings[0], &contour_sd[0], &c);
    for (size_t j = 1; j < contour_count; j++)
        gather_contour(glyph, tile, p, j, windings[j], &contour_sd[j], &c);

    msdf_EdgePoint shape_r = {c.shape_pseudo[0], NULL, 0.0},
                   shape_g = {c.shape_pseudo[1], NULL, 0.0},
                   shape_b = {c.shape_pseudo[2], NULL, 0.0};
    return msdf_combineContours(contour_sd, windings, contour_count, c.pos_dist, c.neg_dist,
                                c.winding, &shape_r, &shape_g, &shape_b);
}

// --- Texel pass --------------------------------------------------------------

// What every texel of one glyph's pass shares.
typedef struct msdf_Pass {
    float *bitmap;
    const msdf_Geometry *g;
    float scale, invRange;
    const int *windings;
    msdf_MultiDistance *contour_sd;
    uint64_t work_limit;
} msdf_Pass;

// A rectangle of texels x0..x1, y0..y1.
typedef struct msdf_Span {
    int x0, y0, x1, y1;
} msdf_Span;

// The last texel of a run of size from start, within 0 .. end - 1.
static int last_of(int start, int size, int end)
{
    int last = start + size - 1;
    return last < end - 1 ? last : end - 1;
}

static msdf_Span span_at(int x0, int y0, int size, int w, int h)
{
    msdf_Span s = {x0, y0, last_of(x0, size, w), last_of(y0, size, h)};
    return s;
}

// A tile's texels; rows alternate direction, so that each texel follows a
// neighbour and starts from that neighbour's nearest edges. 0 as soon as
// the work passes the pass's limit.
static int evaluate_tile(const msdf_Pass *pass, const msdf_Glyph *glyph, msdf_Lists *tile,
                         const msdf_Span *span)
{
    // A column's sample x, the same in every row: computed once a tile.
    float sample_x[tile_size];
    for (int i = 0; i <= span->x1 - span->x0; i++)
        sample_x[i] = msdf_sampleX(span->x0 + i, pass->g, pass->scale);
    const int columns = span->x1 - span->x0 + 1;
    for (int y = span->y0; y <= span->y1; y++) {
        int row = msdf_storageRow(pass->g, y);
        // The row's texels from its first column or from its last, in
        // steps of step columns.
        int step = (y - span->y0) % 2 == 0 ? 1 : -1;
        int column = step > 0 ? 0 : columns - 1;
        float *texel = &pass->bitmap[3 * (row * pass->g->w + span->x0 + column)];
        const float *px = &sample_x[column];
        const float py = msdf_sampleY(y, pass->g, pass->scale);
        row_distances(tile, py);
        // The pointers step only between texels: past the row's first
        // texel they would leave the arrays.
        for (int n = columns;; px += step, texel += 3 * step) {
            msdf_Vec2 p = {*px, py};
            msdf_MultiDistance msd =
                sample_distance(glyph, tile, p, pass->windings, pass->contour_sd);
            msdf_storeTexel(texel, &msd, pass->invRange);
            *glyph->work += msdf_workTexel;
            if (*glyph->work > pass->work_limit)
                return 0;
            if (--n == 0)
                break;
        }
    }
    return 1;
}

static int evaluate_block(const msdf_Pass *pass, const msdf_Glyph *glyph,
                          const msdf_Lists *block, msdf_Lists *tile, const msdf_Span *block_span)
{
    for (int y0 = block_span->y0; y0 <= block_span->y1; y0 += tile_size)
        for (int x0 = block_span->x0; x0 <= block_span->x1; x0 += tile_size) {
            msdf_Span span = span_at(x0, y0, tile_size, block_span->x1 + 1, block_span->y1 + 1);
            tile->samples = sample_box(pass->g, pass->scale, span.x0, span.y0, span.x1, span.y1);
            list_tile(glyph, tile, block);
            if (!evaluate_tile(pass, glyph, tile, &span))
                return 0;
        }
    return 1;
}

static int evaluate_blocks(const msdf_Pass *pass, const msdf_Glyph *glyph, msdf_Lists *block,
                           msdf_Lists *tile)
{
    const msdf_Geometry *g = pass->g;
    for (int y0 = 0; y0 < g->h; y0 += block_size)
        for (int x0 = 0; x0 < g->w; x0 += block_size) {
            msdf_Span span = span_at(x0, y0, block_size, g->w, g->h);
            block->samples = sample_box(g, pass->scale, span.x0, span.y0, span.x1, span.y1);
            list_block(glyph, block);
            if (!evaluate_block(pass, glyph, block, tile, &span))
                return 0;
        }
    return 1;
}

msdf_MultiDistance *msdf_evaluateFieldCulled(float *bitmap, const msdf_Geometry *g, float scale,
                                             float range, const msdf_Contour *contours,
                                             size_t contour_count, const int *windings,
                                             const msdf_AllocCtx *ctx)
{
    uint64_t work = 0;
    return msdf_evaluateFieldCulledWithin(bitmap, g, scale, range, contours, contour_count,
                                          windings, ctx, UINT64_MAX, &work);
}

msdf_MultiDistance *msdf_evaluateFieldCulledWithin(float *bitmap, const msdf_Geometry *g,
                                                   float scale, float range,
                                                   const msdf_Contour *contours,
                                                   size_t contour_count, const int *windings,
                                                   const msdf_AllocCtx *ctx, uint64_t work_limit,
                                                   uint64_t *work)
{
    *work = 0;
    msdf_TableSize n = table_size(contours, contour_count);
    if (g->w <= 0 || g->h <= 0)
        return msdf_evaluateField(bitmap, g, scale, range, contours, contour_count, windings,
                                  ctx);
    msdf_MultiDistance *contour_sd =
        (msdf_MultiDistance *)msdf_obtain(ctx, contour_count * sizeof(msdf_MultiDistance));
    alignas(table_alignment) unsigned char stack_space[stack_table_bytes];
    unsigned char *space = stack_space;
    if (!fits_the_stack(&n))
        space = (unsigned char *)msdf_obtain(ctx, table_bytes(n.contours, n.edges, n.cubic_slots) +
                                                      table_alignment);
    msdf_Glyph glyph;
    msdf_Lists block, tile;
    glyph.work = work;
    carve_tables(&glyph, &block, &tile, align_up(space), &n);
    msdf_Box all_samples = sample_box(g, scale, 0, 0, g->w - 1, g->h - 1);
    make_table(&glyph, contours, contour_count, &all_samples);
    msdf_Pass pass = {bitmap, g, scale, 1.0f / range, windings, contour_sd, work_limit};
    evaluate_blocks(&pass, &glyph, &block, &tile);
    if (space != stack_space)
        msdf_release(ctx, space);
    return contour_sd;
}
