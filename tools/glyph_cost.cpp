// glyph_cost FONT...
//
// Times the generation of every glyph of each font as the atlas requests
// it: the font loaded and checked by font_load, each glyph index the glyph
// checks accept generated once by msdf_genGlyph at the atlas's size, border
// and range, on this thread, timed in this thread's CPU time. Prints per
// font the glyphs generated, refused (beyond the work bound, or with
// nothing to draw) and the total, and the slowest three with their time;
// last the slowest of all. For the README's promise on untrusted fonts
// (tools/hostile_fonts.py writes fonts built to cost the most).
//
// A file that cannot be loaded is reported and skipped; the status is 1
// when no file could be.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "font.h"
#include "font_private.h"
#include "thread_clock.h"

struct glyph_time {
    int glyph;
    double ms;
};

// Every glyph the checks accept, in index order.
static std::vector<glyph_time> time_glyphs(font_atlas *atlas, int *drawn)
{
    std::vector<glyph_time> times;
    stbtt_fontinfo *font = &atlas->priv.stb;
    *drawn = 0;
    for (int glyph = 0; glyph < font->numGlyphs; glyph++) {
        if (!font_check_glyph(&atlas->check, glyph))
            continue;
        msdf_Result r;
        double start = thread_ms();
        int generated = msdf_genGlyph(&r, font, glyph, glyph_border, atlas->priv.scale,
                                      glyph_range, &atlas->priv.ctx);
        double ms = thread_ms() - start;
        if (generated) {
            atlas->priv.ctx.free(r.rgb, atlas->priv.ctx.ctx);
            ++*drawn;
        }
        times.push_back({glyph, ms});
    }
    return times;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: glyph_cost FONT...\n");
        return 2;
    }
    int loaded = 0;
    glyph_time slowest = {-1, 0.0};
    const char *slowest_font = "";
    for (int i = 1; i < argc; i++) {
        font_atlas *atlas = font_init();
        if (font_load(atlas, argv[i]) != 0) {
            fprintf(stderr, "%s: not a font that can be read\n", argv[i]);
            font_free(atlas);
            continue;
        }
        loaded++;
        int drawn = 0;
        std::vector<glyph_time> times = time_glyphs(atlas, &drawn);
        double total = 0;
        for (const glyph_time &t : times)
            total += t.ms;
        std::sort(times.begin(), times.end(),
                  [](const glyph_time &a, const glyph_time &b) { return a.ms > b.ms; });
        printf("%s: %d glyphs drawn, %zu not (refused or empty), %.0f ms in all; slowest",
               argv[i], drawn, times.size() - drawn, total);
        for (size_t k = 0; k < times.size() && k < 3; k++)
            printf(" %d (%.2f ms)", times[k].glyph, times[k].ms);
        printf("\n");
        if (!times.empty() && times[0].ms > slowest.ms) {
            slowest = times[0];
            slowest_font = argv[i];
        }
        font_free(atlas);
    }
    if (loaded)
        printf("slowest of all: glyph %d of %s, %.2f ms\n", slowest.glyph, slowest_font,
               slowest.ms);
    return loaded ? 0 : 1;
}
