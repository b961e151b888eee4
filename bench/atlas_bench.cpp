// The atlas as the demonstration drives it, on DejaVu Sans Mono: loading and
// freeing alone, and the whole demonstration sequence.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "font.h"
#include "glyph_sets.h"
#include "utf8.h"

static const char demo_text[] = "ciao mamma";

static void bm_font_load_free(benchmark::State &state)
{
    const char *path = glyph_set_get(set_dejavu_mono)->path;
    for (auto _ : state) {
        font_atlas *at = font_init();
        if (font_load(at, path) != 0) {
            state.SkipWithError("font_load failed");
            break;
        }
        font_free(at);
    }
}
BENCHMARK(bm_font_load_free)->Name("atlas/font_load_free/DejaVuSansMono")->Unit(benchmark::kMillisecond);

// The driver's loop without its printing; the count of null answers.
static int request_text(font_atlas *at, const char *text)
{
    int refused = 0;
    size_t off = 0;
    for (;;) {
        uint_least32_t cp;
        size_t n = utf8_decode(text + off, SIZE_MAX, &cp);
        if (n == 0 || cp == 0)
            break;
        if (!font_get_glyph_texture(at, cp))
            refused++;
        off += n;
    }
    return refused;
}

static void bm_demonstration(benchmark::State &state)
{
    const char *font = glyph_set_get(set_dejavu_mono)->path;
    char image[] = "/tmp/tr_bench_atlas_XXXXXX.png";
    int fd = mkstemps(image, 4);
    if (fd < 0) {
        state.SkipWithError("cannot create a temporary file");
        return;
    }
    close(fd);
    for (auto _ : state) {
        font_atlas *at = font_init();
        if (font_load(at, font) != 0) {
            state.SkipWithError("font_load failed");
            break;
        }
        if (request_text(at, demo_text) != 0) {
            state.SkipWithError("a glyph request returned null");
            break;
        }
        font_dump(at, image);
        font_free(at);
    }
    unlink(image);
}
BENCHMARK(bm_demonstration)->Name("atlas/demonstration/DejaVuSansMono")->Unit(benchmark::kMillisecond);
