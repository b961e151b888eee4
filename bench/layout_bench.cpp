// The cost of laying out one line of 60 characters at 48 px, its glyphs
// already in the atlas: font_layout (quads, every glyph requested from the
// cache and checked to hold its tile), font_measure (pens and bounds only),
// and as a peer the loop a program writes with stb_truetype alone for the
// same pens: glyph index, advance, kerning and box per character, no quads
// and no checks of the font. The ratio/ benchmarks time 100 calls of the
// module and 100 of the peer back to back (bench/paired.h).
#include <string.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <stb_truetype.h>

#include "font.h"
#include "paired.h"

namespace {

const char line[] = "The quick brown fox jumps over the lazy dog: AVA WAVE Tot 42.";
// sizeof counts the terminating null, hence the - 1.
static_assert(sizeof line - 1 == 61, "a line of 60 characters and a full stop");
const float text_height = 48.0f;

struct loaded_font {
    font_atlas *atlas = font_init();
    std::string bytes;
    stbtt_fontinfo stb{};
    // Holds 62 quads, one for each of the 61 characters and one to spare, allocated before any
    // timing.
    std::vector<font_quad> quads = std::vector<font_quad>(sizeof line);
    explicit loaded_font(const char *path)
    {
        font_load(atlas, path);
        FILE *f = fopen(path, "rb");
        if (f) {
            char buffer[1 << 16];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                bytes.append(buffer, n);
            fclose(f);
        }
        // The reader keeps a pointer into bytes, so the string must not change or move after this
        // call.
        stbtt_InitFont(&stb, (const unsigned char *)bytes.data(), 0);
        font_text_box box;
        // This untimed layout requests the line's glyphs beforehand, so that the timed calls find
        // them in the atlas.
        font_layout(atlas, line, strlen(line), text_height, 0, 0, nullptr, quads.data(), quads.size(), &box);
    }
};

loaded_font &font_for(int which)
{
    // Both fonts are loaded on the first call, whichever is asked for, and all benchmarks then
    // share them.
    static loaded_font dejavu(DEJAVU_SANS), freesans(FREESANS_OTF);
    return which == 0 ? dejavu : freesans;
}

// In the order of font_for: index 0 is DejaVu Sans, 1 is FreeSans.
const char *const names[] = {"DejaVuSans", "FreeSans"};
const int calls_per_run = 100;

// The stb_truetype pens of the line, in pixels.
float stb_line(loaded_font &f, float scale)
{
    // The pen stays in whole font units and is scaled once at the end, so no rounding builds up
    // along the line.
    int pen = 0, previous = 0, boxes = 0;
    for (const char *c = line; *c; c++) {
        // Each char is passed as a code point, which holds because the line is plain ASCII.
        int glyph = stbtt_FindGlyphIndex(&f.stb, *c), advance, bearing, x0, y0, x1, y1;
        // Kerning belongs to a pair, so the first character has none. With advances 100 and 120
        // and a kerning of -10, the pen goes to 100, then 90, then 210.
        if (c != line)
            pen += stbtt_GetGlyphKernAdvance(&f.stb, previous, glyph);
        stbtt_GetGlyphHMetrics(&f.stb, glyph, &advance, &bearing);
        boxes += stbtt_GetGlyphBox(&f.stb, glyph, &x0, &y0, &x1, &y1);
        pen += advance;
        previous = glyph;
    }
    // The boxes are not part of the result; using their sum keeps the compiler from dropping the
    // box lookups.
    benchmark::DoNotOptimize(boxes);
    return (float)pen * scale;
}

void run_layouts(void *arg)
{
    // The void pointer must be a loaded_font, as the paired_run entries below pass it.
    loaded_font &f = *(loaded_font *)arg;
    font_text_box box;
    for (int i = 0; i < calls_per_run; i++) {
        int status = font_layout(f.atlas, line, strlen(line), text_height, 10, 50, nullptr, f.quads.data(),
                                 f.quads.size(), &box);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(f.quads.data());
    }
}

void run_measures(void *arg)
{
    loaded_font &f = *(loaded_font *)arg;
    font_text_box box;
    for (int i = 0; i < calls_per_run; i++) {
        int status = font_measure(f.atlas, line, strlen(line), text_height, nullptr, &box);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(box);
    }
}

void run_stb(void *arg)
{
    loaded_font &f = *(loaded_font *)arg;
    // Computed once per run, so its cost is spread over the 100 calls.
    float scale = stbtt_ScaleForPixelHeight(&f.stb, text_height);
    for (int i = 0; i < calls_per_run; i++)
        benchmark::DoNotOptimize(stb_line(f, scale));
}

void layout_against_stb(benchmark::State &state)
{
    loaded_font &f = font_for((int)state.range(0));
    // The module goes first and the peer second, matching "layout_over_stb_pens". Both sides make
    // 100 calls on the same font, so the ratio also holds for a single call.
    paired_measure(state, {"layout_x100", run_layouts, &f}, {"stb_pens_x100", run_stb, &f});
    state.SetLabel(names[state.range(0)]);
}

void measure_against_stb(benchmark::State &state)
{
    loaded_font &f = font_for((int)state.range(0));
    paired_measure(state, {"measure_x100", run_measures, &f}, {"stb_pens_x100", run_stb, &f});
    state.SetLabel(names[state.range(0)]);
}

void layout(benchmark::State &state)
{
    // Fetching the font before the loop keeps loading and the first layout out of the timing.
    loaded_font &f = font_for((int)state.range(0));
    font_text_box box;
    for (auto _ : state) {
        int status = font_layout(f.atlas, line, strlen(line), text_height, 10, 50, nullptr, f.quads.data(),
                                 f.quads.size(), &box);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(f.quads.data());
    }
    state.SetLabel(names[state.range(0)]);
}

void measure(benchmark::State &state)
{
    loaded_font &f = font_for((int)state.range(0));
    font_text_box box;
    for (auto _ : state) {
        int status = font_measure(f.atlas, line, strlen(line), text_height, nullptr, &box);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(box);
    }
    state.SetLabel(names[state.range(0)]);
}

void stb_pens(benchmark::State &state)
{
    loaded_font &f = font_for((int)state.range(0));
    float scale = stbtt_ScaleForPixelHeight(&f.stb, text_height);
    // Unlike run_stb, one iteration here is one line, so the time reported is that of a single
    // call.
    for (auto _ : state)
        benchmark::DoNotOptimize(stb_line(f, scale));
    state.SetLabel(names[state.range(0)]);
}

}  // namespace

// DenseRange includes both ends, so each benchmark runs for 0 and 1, the two valid indices into
// names.
BENCHMARK(layout)->Name("layout/line60/layout")->DenseRange(0, 1);
BENCHMARK(measure)->Name("layout/line60/measure")->DenseRange(0, 1);
BENCHMARK(stb_pens)->Name("layout/line60/stb_truetype_pens")->DenseRange(0, 1);
BENCHMARK(layout_against_stb)->Name("ratio/layout_line60/layout_over_stb_pens")->DenseRange(0, 1);
BENCHMARK(measure_against_stb)->Name("ratio/layout_line60/measure_over_stb_pens")->DenseRange(0, 1);
