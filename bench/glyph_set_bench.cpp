// Glyph sets through the module's generator and its peers: each alone, and
// the module paired with each peer for the ratio of their times.
#include <stdio.h>

#include <string>

#include <benchmark/benchmark.h>

#include "glyph_runs.h"
#include "paired.h"

// The size check runs once per set and size, before its first timing.
static glyph_set *checked_set(int id, int size = 0)
{
    // Static flags start at zero, so each pair of set and size is checked on its first request. A
    // mismatch ends the program inside the check, before the flag is set.
    static int checked[set_count][set_size_count];
    glyph_set *s = glyph_set_sized(id, size);
    if (!checked[id][size]) {
        check_comparable_sizes(s);
        checked[id][size] = 1;
    }
    return s;
}

static std::string stb_label(const glyph_set *s)
{
    char text[160];
    // snprintf cuts the text at 159 characters, so a longer label would lose its end rather than
    // overrun the buffer.
    snprintf(text, sizeof text, "pixel_dist_scale %.1f: bytes 0-255 over %.2f px%s",
             stb_pixel_dist_scale(s), atlas_ramp_pixels(s),
             s->has_cubics ? "; skips cubic curves: no peer" : "");
    return text;
}

static void bm_glyph_set(benchmark::State &state, const generator *g, int id)
{
    // Fetched before the timed loop, so loading the font and checking the sizes are not measured.
    glyph_set *s = checked_set(id);
    // The read-only form of DoNotOptimize: g++ may drop the value the
    // read-write form hands back.
    long texels = 0;
    for (auto _ : state) {
        const long generated = g->run(s, NULL);
        benchmark::DoNotOptimize(generated);
        // Overwritten rather than summed, so the counter shows the texels of one pass over the
        // set, however many iterations ran.
        texels = generated;
    }
    // One iteration generates the whole set: 10 iterations count as 940 glyphs.
    state.SetItemsProcessed(state.iterations() * set_glyph_count);
    state.counters["texels"] = (double)texels;
    if (g->run == run_stb_sdf_set)
        state.SetLabel(stb_label(s));
}

static void bm_ratio(benchmark::State &state, const generator *peer, int id, int size)
{
    glyph_set *s = checked_set(id, size);
    // Both jobs point at the same set, so the two sides generate the same glyphs at the same
    // scale. They are locals passed by address and must live until the measuring is done.
    generator_job mine = {&module_generator, s};
    generator_job theirs = {peer, s};
    paired_measure(state, paired_run{module_generator.name, run_generator_job, &mine},
                   paired_run{peer->name, run_generator_job, &theirs});
    state.counters["glyphs"] = (double)set_glyph_count;
    state.counters["px"] = (double)set_pixel_heights[size];
}

static void add_notes(void)
{
    std::string stb = "onedge_value 128; pixel_dist_scale spreads its bytes over the distances"
                      " the atlas's texel ramp spans:";
    for (int id = 0; id < set_count; id++) {
        // The notes quote the values at the set's own size, index 0; the larger sizes have wider
        // ramps and smaller distance scales.
        const glyph_set *s = glyph_set_get(id);
        char part[96];
        snprintf(part, sizeof part, " %s %.1f (%.2f px)", s->name, stb_pixel_dist_scale(s),
                 atlas_ramp_pixels(s));
        stb += part;
        if (s->has_cubics)
            stb += std::string(". It skips cubic curves, so on ") + s->name +
                   " (CFF) it is shown but is no peer and has no ratio";
    }
    benchmark::AddCustomContext("note stb_sdf", stb);
    benchmark::AddCustomContext("note freetype_sdf",
                                "spread 4; FT_Request_Size given stb_truetype's scale itself"
                                " (FT_SIZE_REQUEST_TYPE_SCALES); no hinting; every bitmap checked"
                                " within 1 texel of the module's before timing");
    benchmark::AddCustomContext("note ratio",
                                "module time / peer time on the same glyph set: median over"
                                " back-to-back pairs run in alternating order");
}

static int register_glyph_set_benchmarks(void)
{
    static const double pair_seconds = 3.0;  // enough pairs for a steady median
    for (int id = 0; id < set_count; id++) {
        std::string font = glyph_set_name(id);
        benchmark::RegisterBenchmark(("glyph_set/msdf/" + font).c_str(), bm_glyph_set,
                                     &module_generator, id)
            ->Unit(benchmark::kMillisecond);
        // p is a reference into peer_generators, which has static storage, so its address is still
        // valid when the benchmark runs later.
        for (const generator &p : peer_generators)
            benchmark::RegisterBenchmark(("glyph_set/" + std::string(p.name) + "/" + font).c_str(),
                                         bm_glyph_set, &p, id)
                ->Unit(benchmark::kMillisecond);
    }
    for (int size = 0; size < set_size_count; size++)
        for (int id = 0; id < set_count; id++) {
            // The font has to be loaded already here, because is_peer_on needs has_cubics. A font
            // that cannot be read therefore ends the program during registration. Size 0 adds no
            // suffix, while size 1 adds "/64px".
            const glyph_set *s = glyph_set_get(id);
            // The sets' own size keeps the names it had before the others.
            std::string suffix =
                size == 0 ? "" : "/" + std::to_string((int)set_pixel_heights[size]) + "px";
            for (const generator &p : peer_generators)
                if (is_peer_on(&p, s))
                    benchmark::RegisterBenchmark(
                        ("ratio/msdf_to_" + std::string(p.name) + "/" + s->name + suffix).c_str(),
                        bm_ratio, &p, id, size)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->MinTime(pair_seconds);
        }
    add_notes();
    return 0;
}

// The initializer exists for its call, which registers the benchmarks during static
// initialization. The tables it uses are constants or start as zeros, so they are ready by then.
static const int registered = register_glyph_set_benchmarks();
