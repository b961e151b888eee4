// junction_cost FONT...
//
// The work of junction correction on every glyph of each font, as an atlas
// with the quality preset generates it: the font loaded and checked by
// font_load, each glyph index the glyph checks accept generated once by
// msdf_genGlyphReporting at the atlas's size, border and range, on this
// thread, timed in this thread's CPU time; then once more with the clash
// pass in its place, so that the difference is the pass's own time.
//
// Prints per font the glyphs generated, how many of them the pass left
// unfinished at its budget (stopped=N), the largest share of the budget
// the pass took and its glyph, the pass's measured nanoseconds per work
// unit over the whole font, and the slowest glyph with the quality preset
// and its time. For the README's promise on untrusted fonts: on real fonts
// stopped must be 0.
//
// A file that cannot be loaded is reported and skipped; the status is 1
// when no file could be.
#include <stdio.h>
#include <stdlib.h>

#include "font.h"
#include "font_options.h"
#include "font_private.h"
#include "thread_clock.h"
#include "junction.h"

struct font_tally {
    int glyphs = 0, stopped = 0;
    double largest_share = 0.0;
    int largest_glyph = -1;
    double pass_ms = 0.0, pass_units = 0.0;
    double slowest_ms = 0.0;
    int slowest_glyph = -1;
};

// One generation of glyph with correction; its CPU time in ms.
static double generate(font_atlas *atlas, int glyph, msdf_Correction correction,
                       msdf_JunctionReport *report)
{
    msdf_Result r;
    double start = thread_ms();
    int generated = msdf_genGlyphReporting(&r, &atlas->priv.stb, glyph, font_glyph_border(atlas, glyph),
                                           atlas->priv.scale, glyph_range, &atlas->priv.ctx,
                                           correction, report);
    double ms = thread_ms() - start;
    if (generated)
        atlas->priv.ctx.free(r.rgb, atlas->priv.ctx.ctx);
    return ms;
}

static font_tally measure(font_atlas *atlas)
{
    font_tally t;
    for (int glyph = 0; glyph < atlas->priv.stb.numGlyphs; glyph++) {
        if (!font_check_glyph(&atlas->check, glyph))
            continue;
        msdf_JunctionReport report, unused;
        double ms = generate(atlas, glyph, msdf_junctionPass, &report);
        double clash_ms = generate(atlas, glyph, msdf_clashPass, &unused);
        t.glyphs++;
        if (report.junction_budget == 0)
            continue;  // refused, or without contours: no pass ran
        t.stopped += !report.finished;
        double share = (double)report.junction_work / (double)report.junction_budget;
        if (share > t.largest_share) {
            t.largest_share = share;
            t.largest_glyph = glyph;
        }
        t.pass_ms += ms - clash_ms;
        t.pass_units += (double)report.junction_work;
        if (ms > t.slowest_ms) {
            t.slowest_ms = ms;
            t.slowest_glyph = glyph;
        }
    }
    return t;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: junction_cost FONT...\n");
        return 2;
    }
    int loaded = 0;
    for (int i = 1; i < argc; i++) {
        font_atlas *atlas = font_init();
        font_options quality;
        font_options_quality(&quality);
        font_set_options(atlas, &quality);
        if (font_load(atlas, argv[i]) != 0) {
            fprintf(stderr, "%s: not a font that can be read\n", argv[i]);
            font_free(atlas);
            continue;
        }
        loaded++;
        font_tally t = measure(atlas);
        double ns_per_unit = t.pass_units > 0 ? t.pass_ms * 1e6 / t.pass_units : 0.0;
        printf("%s glyphs=%d stopped=%d largest=%.3f (glyph %d) pass_ns_per_unit=%.2f "
               "slowest=%.1f ms (glyph %d)\n",
               argv[i], t.glyphs, t.stopped, t.largest_share, t.largest_glyph, ns_per_unit,
               t.slowest_ms, t.slowest_glyph);
        font_free(atlas);
    }
    return loaded ? 0 : 1;
}
