// How fast an exact field could be at best: the exact distances alone that
// the field's values are made of, timed against the generator and its
// peers on the same glyph sets.
//
// A texel's three values are distances to edges of the outline, each the
// result of the generator's distance function for that edge at the texel's
// sample point; the same bits need that function's result, so any
// evaluation of the same field measures at least these distances, however
// well it knows beforehand which edges to measure. Two floors, with the
// edges found beforehand by measuring every edge (not timed):
//   nearest  one distance a texel: the edge nearest to its sample point;
//   records  every contour's nearest edge of each channel, each edge once a
//            texel: what the combination of contours takes in.
// The timed loops run the distance functions the generator runs (the
// prepared line, quadratic and cubic of distance_inline.h, built with the
// generator's options) over the listed (sample point, edge) pairs, and
// nothing else: no search for the edges, no pseudo-distances, no
// combination, no clash pass, no stores. A floor above a target's time
// shows the target cannot be reached without changing the field's bits.
#include <math.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "field_inputs.h"
#include "glyph_runs.h"
#include "msdf/combine.h"
#include "msdf/distance_inline.h"
#include "msdf/sampling.h"
#include "paired.h"

// --- The edges and the distances to measure --------------------------------

// One edge with a channel and the constants its distance function takes.
typedef struct floor_edge {
    const msdf_EdgeSegment *edge;
    msdf_Line line;
    msdf_Quadratic quadratic;
    msdf_Cubic cubic;
} floor_edge;

// One distance to measure: edge at sample point p.
typedef struct floor_measure {
    msdf_Vec2 p;
    int edge;
} floor_measure;

// A glyph's edges with a channel, contour after contour (contour j's from
// first[j] to first[j + 1]), and the distances each floor measures.
typedef struct floor_glyph {
    std::vector<floor_edge> edges;
    std::vector<int> first;
    std::vector<floor_measure> nearest, records;
} floor_glyph;

enum floor_kind { floor_nearest, floor_records, floor_kind_count };
static const char *const floor_names[floor_kind_count] = {"nearest", "records"};

static void add_edges(floor_glyph *fg, const field_input *in)
{
    for (size_t j = 0; j < in->contour_count; j++) {
        fg->first.push_back((int)fg->edges.size());
        const msdf_Contour *c = &in->contours[j];
        for (size_t k = 0; k < c->edge_count; k++) {
            const msdf_EdgeSegment *e = &c->edges[k];
            if (!(e->color & msdf_edgeColor_white))
                continue;
            floor_edge fe = {};
            fe.edge = e;
            if (e->type == STBTT_vline)
                msdf_linePrepare(&fe.line, e);
            if (e->type == STBTT_vcurve)
                msdf_quadraticPrepare(&fe.quadratic, e);
            if (e->type == STBTT_vcubic)
                msdf_cubicPrepare(&fe.cubic, e);
            fg->edges.push_back(fe);
        }
    }
    fg->first.push_back((int)fg->edges.size());
}

static msdf_signedDistance edge_distance(const floor_edge *fe, const float *p)
{
    double param = 0.0;
    switch (fe->edge->type) {
    case STBTT_vline:
        return msdf_linearDistPrepared(&fe->line, fe->edge, p, &param);
    case STBTT_vcurve:
        return msdf_quadraticDistForField(&fe->quadratic, fe->edge, p, &param);
    default:
        return msdf_cubicDistPrepared(&fe->cubic, fe->edge, p, &param);
    }
}

// The edges of both floors at sample point p, found by measuring every
// edge: the nearest overall, and each contour's channel records by the
// generator's ordering of distances, each edge listed once.
static void find_edges(floor_glyph *fg, const float *p)
{
    int nearest = -1;
    double nearest_magnitude = INFINITY;
    for (size_t j = 0; j + 1 < fg->first.size(); j++) {
        msdf_signedDistance record[3];
        int taken[3] = {-1, -1, -1};
        for (int ch = 0; ch < 3; ch++)
            record[ch] = msdf_noEdge.min_distance;
        for (int k = fg->first[j]; k < fg->first[j + 1]; k++) {
            msdf_signedDistance d = edge_distance(&fg->edges[k], p);
            if (fabs(d.dist) < nearest_magnitude) {
                nearest_magnitude = fabs(d.dist);
                nearest = k;
            }
            for (int ch = 0; ch < 3; ch++)
                if ((fg->edges[k].edge->color >> ch & 1) &&
                    msdf_signedCompareInline(d, record[ch])) {
                    record[ch] = d;
                    taken[ch] = k;
                }
        }
        for (int ch = 0; ch < 3; ch++) {
            int listed = taken[ch] < 0;
            for (int done = 0; done < ch; done++)
                listed |= taken[done] == taken[ch];
            if (!listed)
                fg->records.push_back(floor_measure{{p[0], p[1]}, taken[ch]});
        }
    }
    if (nearest >= 0)
        fg->nearest.push_back(floor_measure{{p[0], p[1]}, nearest});
}

static void add_glyph(std::vector<floor_glyph> *glyphs, const field_input *in)
{
    floor_glyph fg;
    add_edges(&fg, in);
    for (int y = 0; y < in->g.h; y++)
        for (int x = 0; x < in->g.w; x++) {
            msdf_Vec2 p;
            msdf_samplePoint(p, x, y, &in->g, in->scale);
            find_edges(&fg, p);
        }
    glyphs->push_back(std::move(fg));
}

// The floors of set id at size, found on first use and kept.
static std::vector<floor_glyph> *floor_glyphs(int id, int size)
{
    static std::vector<floor_glyph> glyphs[set_count][set_size_count];
    static int found[set_count][set_size_count];
    if (!found[id][size]) {
        for (const field_input &in : *field_inputs(id, size))
            add_glyph(&glyphs[id][size], &in);
        found[id][size] = 1;
    }
    return &glyphs[id][size];
}

// --- Timed runs --------------------------------------------------------------

typedef struct floor_job {
    std::vector<floor_glyph> *glyphs;
    floor_kind kind;
} floor_job;

static void run_floor(void *arg)
{
    const floor_job *job = (const floor_job *)arg;
    double sum = 0.0;
    for (const floor_glyph &fg : *job->glyphs) {
        const std::vector<floor_measure> &list =
            job->kind == floor_nearest ? fg.nearest : fg.records;
        for (const floor_measure &m : list)
            sum += edge_distance(&fg.edges[m.edge], m.p).dist;
    }
    benchmark::DoNotOptimize(sum);
}

// The floors are paired with the module's generator and with each peer.
static const generator *const floor_partners[] = {&module_generator, &peer_generators[0],
                                                 &peer_generators[1]};

static void bm_floor_ratio(benchmark::State &state, floor_kind kind, const generator *partner,
                           int id, int size)
{
    std::vector<floor_glyph> *glyphs = floor_glyphs(id, size);
    floor_job mine = {glyphs, kind};
    generator_job theirs = {partner, glyph_set_sized(id, size)};
    paired_measure(state, paired_run{"floor", run_floor, &mine},
                   paired_run{partner->name, run_generator_job, &theirs});
    long texels = 0, measured = 0;
    for (const floor_glyph &fg : *glyphs) {
        texels += (long)fg.nearest.size();
        measured += (long)(kind == floor_nearest ? fg.nearest.size() : fg.records.size());
    }
    state.counters["distances_per_texel"] = texels ? (double)measured / (double)texels : 0.0;
    state.counters["px"] = (double)set_pixel_heights[size];
}

// --- Registration ----------------------------------------------------------

static int register_exact_floor_benchmarks(void)
{
    static const double pair_seconds = 3.0;  // enough pairs for a steady median
    for (int size = 0; size < set_size_count; size++)
        for (int id = 0; id < set_count; id++)
            for (int kind = 0; kind < floor_kind_count; kind++)
                for (const generator *partner : floor_partners) {
                    if (!is_peer_on(partner, glyph_set_get(id)))
                        continue;
                    std::string name = std::string("ratio/floor_") + floor_names[kind] + "_to_" +
                                       partner->name + "/" + glyph_set_name(id) + "/" +
                                       std::to_string((int)set_pixel_heights[size]) + "px";
                    benchmark::RegisterBenchmark(name.c_str(), bm_floor_ratio, (floor_kind)kind,
                                                 partner, id, size)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->MinTime(pair_seconds);
                }
    benchmark::AddCustomContext(
        "note floor",
        "floor_nearest: one exact distance a texel, to the edge nearest to it; floor_records:"
        " each contour's nearest edge of each channel, each edge once a texel. Only the distance"
        " functions the generator runs are timed, over edges found beforehand; ratio = floor time"
        " / the generator's or a peer's time on the same set. A floor above a target shows the"
        " target needs other bits");
    return 0;
}

static const int registered = register_exact_floor_benchmarks();
