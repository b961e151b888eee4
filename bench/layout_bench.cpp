// The cost of laying out one line of 60 characters at 48 px, its glyphs
// already in the atlas: font_layout (quads, with every glyph requested from
// the cache twice over when a clearing interrupts it, and checked),
// font_measure (pens and bounds only), and as a peer the loop a program
// writes with stb_truetype alone for the same pens: glyph index, advance,
// kerning and box per character, no quads.
#include <string.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <stb_truetype.h>

#include "font.h"

namespace {

const char line[] = "The quick brown fox jumps over the lazy dog: AVA WAVE Tot 42.";
static_assert(sizeof line - 1 == 61, "a line of 60 characters and a full stop");
const float text_height = 48.0f;

struct loaded_font {
    font_atlas *atlas = font_init();
    std::string bytes;
    stbtt_fontinfo stb{};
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
        stbtt_InitFont(&stb, (const unsigned char *)bytes.data(), 0);
        font_text_box box;
        font_layout(atlas, line, strlen(line), text_height, 0, 0, nullptr, quads.data(), quads.size(), &box);
    }
};

loaded_font &font_for(int which)
{
    static loaded_font dejavu(DEJAVU_SANS), freesans(FREESANS_OTF);
    return which == 0 ? dejavu : freesans;
}

const char *const names[] = {"DejaVuSans", "FreeSans"};

void layout(benchmark::State &state)
{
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
    for (auto _ : state) {
        int pen = 0, previous = 0, boxes = 0;
        for (const char *c = line; *c; c++) {
            int glyph = stbtt_FindGlyphIndex(&f.stb, *c), advance, bearing, x0, y0, x1, y1;
            if (c != line)
                pen += stbtt_GetGlyphKernAdvance(&f.stb, previous, glyph);
            stbtt_GetGlyphHMetrics(&f.stb, glyph, &advance, &bearing);
            boxes += stbtt_GetGlyphBox(&f.stb, glyph, &x0, &y0, &x1, &y1);
            pen += advance;
            previous = glyph;
        }
        benchmark::DoNotOptimize((float)pen * scale);
        benchmark::DoNotOptimize(boxes);
    }
    state.SetLabel(names[state.range(0)]);
}

}  // namespace

BENCHMARK(layout)->Name("layout/line60/layout")->DenseRange(0, 1);
BENCHMARK(measure)->Name("layout/line60/measure")->DenseRange(0, 1);
BENCHMARK(stb_pens)->Name("layout/line60/stb_truetype_pens")->DenseRange(0, 1);
