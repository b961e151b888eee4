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

// The path is looked up once before the loop, while each iteration starts from a new atlas, so no
// load profits from an earlier one.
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

// The driver's loop without its printing: counts the null answers.
struct text_request {
    font_atlas *atlas;
    int refused;
};

// Callback for utf8_each: the user pointer carries the text_request, and the first two arguments
// are ignored because only the code point matters here.
static void request_one(const char *, size_t, uint_least32_t cp, void *user)
{
    text_request *r = (text_request *)user;
    if (!font_get_glyph_texture(r->atlas, cp))
        r->refused++;
}

// The request lives on this stack frame and is read once utf8_each returns; 0 means that every
// code point got a texture.
static int request_text(font_atlas *at, const char *text)
{
    text_request r = {at, 0};
    utf8_each(text, request_one, &r);
    return r.refused;
}

static void bm_demonstration(benchmark::State &state)
{
    const char *font = glyph_set_get(set_dejavu_mono)->path;
    char image[] = "/tmp/tr_bench_atlas_XXXXXX.png";
    // mkstemps writes the chosen name into the array, so it must be writable; 4 is the length of
    // ".png", the suffix it keeps after the six X's.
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
    // Reached after a break as well, so the temporary file goes away on the error paths too.
    unlink(image);
}
BENCHMARK(bm_demonstration)->Name("atlas/demonstration/DejaVuSansMono")->Unit(benchmark::kMillisecond);
