// The culled field evaluation against the reference that measures every
// edge from every texel, on the glyph sets of glyph_sets.h: whole
// generations (msdf_genGlyph, which runs the culled one, against the same
// call with the reference), and the field stage alone on shapes built once.
// glyph_set_bench.cpp's ratio/msdf_to_stb_sdf and ratio/msdf_to_freetype_sdf
// time msdf_genGlyph, so they are the culled evaluation's ratios to the
// single-channel generators.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "field_inputs.h"
#include "glyph_runs.h"
#include "msdf/stages.h"
#include "paired.h"

// Applies to the ratio benchmarks only; the ones reporting plain times keep the library's default
// minimum.
static const double pair_seconds = 3.0;  // enough pairs for a steady median

// --- Whole generations -----------------------------------------------------

static long run_msdf_every_edge_set(glyph_set *s)
{
    long texels = 0;
    for (int i = 0; i < set_glyph_count; i++) {
        msdf_Result r;
        // The result is read and freed only when the call succeeds. The NULL context here and the
        // NULL given to msdf__free belong together: the field is released the way it was
        // allocated.
        if (msdf_genGlyphEvaluating(&r, &s->stb, s->glyphs[i], set_border, s->scale, set_range,
                                    NULL, msdf_fieldEveryEdge)) {
            // The cast comes first so that the product is computed in long, not int.
            texels += (long)r.width * r.height;
            msdf__free(r.rgb, NULL);
        }
    }
    return texels;
}

// Adapts the set's run to the void * signature that paired_run takes. The texel count goes to
// DoNotOptimize so that the compiler cannot drop the work as unused.
static void run_culled_set(void *arg)
{
    const long texels = run_msdf_set((glyph_set *)arg, NULL);
    benchmark::DoNotOptimize(texels);
}

static void run_every_edge_set(void *arg)
{
    const long texels = run_msdf_every_edge_set((glyph_set *)arg);
    benchmark::DoNotOptimize(texels);
}

// Gives the reference's own time, where the ratio benchmark below sets it against the culled run.
static void bm_every_edge_set(benchmark::State &state, int id)
{
    glyph_set *s = glyph_set_get(id);
    long texels = 0;
    for (auto _ : state) {
        const long generated = run_msdf_every_edge_set(s);
        benchmark::DoNotOptimize(generated);
        // Every iteration generates the same glyphs, so the last count stands for one pass over
        // the set and is not summed.
        texels = generated;
    }
    // Counts every glyph asked for, including one whose generation returned 0 and added no texels.
    state.SetItemsProcessed(state.iterations() * set_glyph_count);
    state.counters["texels"] = (double)texels;
}

// Both sides get the same glyph_set, so glyphs, scale, border and range are equal and only the
// evaluation differs. The culled run comes first, matching the benchmark's name,
// ratio/msdf_to_msdf_every_edge.
static void bm_generation_ratio(benchmark::State &state, int id)
{
    glyph_set *s = glyph_set_get(id);
    paired_measure(state, paired_run{"culled", run_culled_set, s},
                   paired_run{"every_edge", run_every_edge_set, s});
}

// --- The field stage alone -------------------------------------------------

static void run_fields(std::vector<field_input> *inputs, msdf_FieldEvaluation evaluation)
{
    // Taken by reference: a copy would duplicate the bitmap inside the timed code. Each input's
    // bitmap is reused from one run to the next.
    for (field_input &in : *inputs) {
        // Both evaluations take identical arguments, so a difference in time comes from the
        // evaluation itself. A value other than msdf_fieldCulled selects the reference.
        msdf_MultiDistance *sd =
            evaluation == msdf_fieldCulled
                ? msdf_evaluateFieldCulled(in.bitmap.data(), &in.g, in.scale, set_range,
                                           in.contours, in.contour_count, in.windings, &field_heap)
                : msdf_evaluateField(in.bitmap.data(), &in.g, in.scale, set_range, in.contours,
                                     in.contour_count, in.windings, &field_heap);
        // The returned distances come from field_heap and go back to it after each shape. The
        // release is timed, but equally for both evaluations.
        msdf_release(&field_heap, sd);
        benchmark::DoNotOptimize(in.bitmap.data());
    }
}

static void run_culled_fields(void *arg)
{
    run_fields((std::vector<field_input> *)arg, msdf_fieldCulled);
}

static void run_every_edge_fields(void *arg)
{
    run_fields((std::vector<field_input> *)arg, msdf_fieldEveryEdge);
}

static void bm_field(benchmark::State &state, int id, msdf_FieldEvaluation evaluation)
{
    // Fetched before the loop, so that preparing the shapes stays out of the timing; the 0 is the
    // size index, as in the ratio benchmark below.
    std::vector<field_input> *inputs = field_inputs(id, 0);
    for (auto _ : state)
        run_fields(inputs, evaluation);
    // One item is one shape of the list, so the rate reads as fields per second.
    state.SetItemsProcessed(state.iterations() * (long)inputs->size());
}

static void bm_field_ratio(benchmark::State &state, int id)
{
    std::vector<field_input> *inputs = field_inputs(id, 0);
    // Both runs work on the same vector and so share its bitmaps; this holds because each run goes
    // through all the inputs before it returns.
    paired_measure(state, paired_run{"culled", run_culled_fields, inputs},
                   paired_run{"every_edge", run_every_edge_fields, inputs});
}

// --- Registration ----------------------------------------------------------

static int register_field_culled_benchmarks(void)
{
    // Two loops over the sets keep the plain times of all fonts together, ahead of the ratios,
    // since benchmarks run in the order they are registered.
    for (int id = 0; id < set_count; id++) {
        std::string font = glyph_set_name(id);
        // The concatenated name is a temporary that lives until the end of this statement; the
        // library keeps its own copy.
        benchmark::RegisterBenchmark(("glyph_set/msdf_every_edge/" + font).c_str(),
                                     bm_every_edge_set, id)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("field/culled/" + font).c_str(), bm_field, id,
                                     msdf_fieldCulled)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("field/every_edge/" + font).c_str(), bm_field, id,
                                     msdf_fieldEveryEdge)
            ->Unit(benchmark::kMillisecond);
    }
    for (int id = 0; id < set_count; id++) {
        std::string font = glyph_set_name(id);
        // UseRealTime makes the minimum time count in wall-clock seconds instead of CPU seconds.
        benchmark::RegisterBenchmark(("ratio/msdf_to_msdf_every_edge/" + font).c_str(),
                                     bm_generation_ratio, id)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(pair_seconds);
        benchmark::RegisterBenchmark(("ratio/field_culled_to_every_edge/" + font).c_str(),
                                     bm_field_ratio, id)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(pair_seconds);
    }
    // Added to the context printed with the results, so that a saved report explains its own
    // benchmark names.
    benchmark::AddCustomContext(
        "note msdf",
        "msdf is msdf_genGlyph, which evaluates the field culled: only the edges that can be"
        " nearest are measured, and the field equals the reference's bit for bit. msdf_every_edge"
        " is the same call with the reference evaluation, which measures every edge from every"
        " texel; field/ times that stage alone on shapes built once");
    return 0;
}

// Initializing this constant runs the registration before main, so the benchmarks are known when
// the library starts; the value itself carries nothing.
static const int registered = register_field_culled_benchmarks();
