// Cost of the font checks that run before stb_truetype reads a file: the
// load-time pass over a large font, and the per-glyph check of a request.
#include <benchmark/benchmark.h>

#include <err.h>

#include <stb_truetype.h>

#include "check/font_check.h"
#include "check/kerning.h"
#include "check/sfnt.h"
#include "util.h"

namespace {

struct checked_font {
    unsigned char *file;
    int size;
    font_check_info check;
};

checked_font load_checked(const char *path)
{
    checked_font f;
    dump_file(path, &f.file, &f.size);
    if (!font_check_file(&f.check, f.file, f.size))
        errx(1, "%s refused by the font checks", path);
    return f;
}

// The pass at font_load, kerning tables included. DejaVu Sans: about 6,000
// glyphs, the largest font the project installs; FreeSans: CFF, with 22
// GPOS lookups.
void BM_check_file(benchmark::State &state, const char *path)
{
    const checked_font f = load_checked(path);
    font_check_info info;
    for (auto _ : state) {
        bool r = font_check_file(&info, f.file, f.size);
        benchmark::DoNotOptimize(r);
    }
    efree(f.file);
    state.SetLabel("at font_load");
}
BENCHMARK_CAPTURE(BM_check_file, DejaVuSans, DEJAVU_SANS)->Name("font_check/file/DejaVuSans")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_check_file, FreeSans, FREESANS_OTF)->Name("font_check/file/FreeSans")->Unit(benchmark::kMicrosecond);

// The kerning tables' part of that pass alone.
void BM_check_kerning(benchmark::State &state, const char *path)
{
    const checked_font f = load_checked(path);
    sfnt_tables t = find_tables(f.file);
    for (auto _ : state) {
        bool r = check_kerning(f.file, &t);
        benchmark::DoNotOptimize(r);
    }
    efree(f.file);
}
BENCHMARK_CAPTURE(BM_check_kerning, DejaVuSans, DEJAVU_SANS)->Name("font_check/kerning/DejaVuSans")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_check_kerning, FreeSans, FREESANS_OTF)->Name("font_check/kerning/FreeSans")->Unit(benchmark::kMicrosecond);

// One check per printable ASCII glyph, as the requests run them.
void BM_check_glyphs(benchmark::State &state, const char *path)
{
    const checked_font f = load_checked(path);
    stbtt_fontinfo stb;
    stbtt_InitFont(&stb, f.file, 0);
    int glyphs[94];
    for (int c = 33; c <= 126; c++)
        glyphs[c - 33] = stbtt_FindGlyphIndex(&stb, c);
    for (auto _ : state) {
        int ok = 0;
        for (int g : glyphs)
            ok += font_check_glyph(&f.check, g);
        benchmark::DoNotOptimize(ok);
    }
    efree(f.file);
    state.counters["per_glyph"] =
        benchmark::Counter(94.0 * (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_check_glyphs, DejaVuSans, DEJAVU_SANS)->Name("font_check/ascii_glyphs/DejaVuSans")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_check_glyphs, FreeSans, FREESANS_OTF)->Name("font_check/ascii_glyphs/FreeSans")->Unit(benchmark::kMicrosecond);

}  // namespace
