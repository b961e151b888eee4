// libFuzzer target over the real generator and the real glyph cache: each
// input is a font file, loaded through the checks (loaded_font.h), and asks
// for a few code points that its last bytes pick (chosen_codes.h). Every
// other one is warmed up on several threads; then all are requested one by
// one, so half are generated on the request path and the other half must be
// hits that return the warm-up's records unchanged (unless the cache has
// given a slot to another glyph since). Offsets, advances, glyph presence,
// fallback and kerning of each follow, glyph presence and advances of every
// requested code (requested_codes.h) too; then the codes in the cache are asked
// for again and again, past the cache's clearing of its marks, and must
// return their records unchanged. Then come the changed tiles, the metrics,
// the shader parameters, and layouts, measures and CPU drawings of the
// chosen codes as a text (with a line break, a tab and bytes that are not
// UTF-8) and of the input's last bytes as UTF-8, at accepted and refused
// heights; then the atlas is freed. A record that is missing, describes
// another code point, lies outside the atlas or is larger than its tile, a
// quad whose tile does not hold its glyph, a refused argument that is
// accepted, a number that is not finite or a negative advance aborts.
//
// With FUZZ_EVERY_CODE=1 in the environment, every input asks for every
// requested code (requested_codes.h) instead: scripts/fuzz runs each hostile
// font so once, which must stay within the time limit.
//
// The reader is compiled in with its assertions (stb_impl.cpp). The map
// under the cache is map_once.cpp's.
#include <math.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "chosen_codes.h"
#include "font.h"
#include "font_private.h"
#include "loaded_font.h"
#include "requested_codes.h"
#include "worker_pool.h"

static const unsigned int warm_up_threads = 3;
static const size_t text_tail_bytes = 8;  // of the input, laid out as UTF-8
// For the refused arguments, which are refused before any glyph is asked for.
static const char fixed_text[] = "AV To\n\tWAVE, fi\xc3\xa9\xe2\x82\xac \xff\xfe end";
// Between the chosen codes forwards and backwards in the chosen text.
static const char text_middle[] = " \n\t\xff\xfe";
// Hits asked for after the requests: more markings than the cache makes
// between two clearings, so one falls among them.
static const size_t hit_requests = 300;
static const float accepted_heights[] = {32.0f, 7.5f, 10000.0f};
static const float refused_heights[] = {0.0f, -1.0f, 10000.5f, NAN, INFINITY};

static const uint32_t image_width = 96, image_height = 48;  // CPU drawing, pixels

static bool every_code;  // FUZZ_EVERY_CODE=1: every requested code, not a choice
static font_options run_options;  // the atlas options of this run
static const uint8_t *input_data;  // the whole input, for the choice of codes
static size_t input_size;
static const uint8_t *input_tail;  // the input's last bytes, for the layout
static size_t input_tail_size;

static void check_placement(const font_glyph *g)
{
    if (!g || g->w > glyph_w || g->h > glyph_h || g->u > atlas_width - glyph_w ||
        g->v > atlas_rows - glyph_h || g->u % glyph_w || g->v % glyph_h)
        abort();
}

static void check_record(const font_glyph *g, unsigned int code)
{
    check_placement(g);
    if (g->codepoint != code)
        abort();
}

// Record i of a warm-up describes its code point, or one placed after it
// into the same slot.
static void check_warm_up_record(const std::vector<unsigned int> &codes,
                                 const std::vector<const font_glyph *> &records, size_t i)
{
    check_placement(records[i]);
    for (size_t j = i; j < codes.size(); j++)
        if (records[i]->codepoint == codes[j])
            return;
    abort();
}

// Warm-up of every other code, then every code one by one.
static void request_codes(font_atlas *at, const std::vector<unsigned int> &codes)
{
    std::vector<unsigned int> warmed;
    for (size_t i = 0; i < codes.size(); i += 2)
        warmed.push_back(codes[i]);
    std::vector<const font_glyph *> records(warmed.size());
    font_warm_up(at, warmed.data(), warmed.size(), warm_up_threads, records.data());
    std::vector<font_glyph> warm_copies;
    for (size_t i = 0; i < warmed.size(); i++) {
        check_warm_up_record(warmed, records, i);
        warm_copies.push_back(*records[i]);
    }

    uint32_t width = 0;
    if (!font_texels(at, &width) || width != atlas_width)
        abort();
    for (size_t i = 0; i < codes.size(); i++) {
        const font_glyph *g = font_get_glyph_texture(at, codes[i]);
        check_record(g, codes[i]);
        // A warmed glyph is a hit while its slot holds it; the cache's
        // periodic clearing of marks may have given the slot away since.
        const font_glyph *warm = i % 2 == 0 ? records[i / 2] : NULL;
        if (warm && warm->codepoint == codes[i] &&
            (g != warm || memcmp(g, &warm_copies[i / 2], sizeof *g) != 0))
            abort();
        int32_t x = 0, y = 0;
        font_glyph_offset(at, codes[i], &x, &y);
        unsigned int next = codes[(i + 1) % codes.size()];
        int own = font_has_glyph(at, codes[i]);
        const font_atlas *list[] = {NULL, at};
        float advance = font_glyph_advance(at, codes[i]);
        if (!isfinite(advance) || advance < 0.0f ||
            !isfinite(font_kerning(at, codes[i], next, accepted_heights[i % 3])) ||
            (unsigned)own > 1u || font_fallback_atlas(list, 2, codes[i]) != (own ? 1u : 2u))
            abort();
    }
}

// Glyph presence and advances ask no field: they take every requested
// code, so that the glyph checks and the reader's metrics meet every glyph
// the printable codes reach, chosen or not.
static void query_every_code(const font_atlas *at)
{
    static const std::vector<unsigned int> codes = requested_codes();
    for (unsigned int c : codes) {
        int own = font_has_glyph(at, c);
        float advance = font_glyph_advance(at, c);
        if ((unsigned)own > 1u || !isfinite(advance) || advance < 0.0f)
            abort();
    }
}

// With no miss among them, hits give no slot away: each returns the record
// its code had before, unchanged, also after a clearing of the marks.
static void request_hits(font_atlas *at, const std::vector<unsigned int> &codes)
{
    std::vector<unsigned int> held;
    std::vector<const font_glyph *> records;
    std::vector<font_glyph> copies;
    for (unsigned int c : codes) {
        const font_glyph *g = cache_peek(at->cache, c);
        if (g) {
            held.push_back(c);
            records.push_back(g);
            copies.push_back(*g);
        }
    }
    for (size_t i = 0; i < hit_requests && !held.empty(); i++) {
        size_t k = i % held.size();
        const font_glyph *g = font_get_glyph_texture(at, held[k]);
        if (g != records[k] || memcmp(g, &copies[k], sizeof *g) != 0)
            abort();
    }
}

// Every tile a request wrote is reported once, whole and inside the atlas.
static void take_changed_tiles(font_atlas *at)
{
    font_tile_rect rects[cache_slots];
    size_t first = font_take_changed_tiles(at, rects, 1);
    size_t rest = font_take_changed_tiles(at, rects + 1, cache_slots - 1);
    if (first > cache_slots || (first > 0 && rest != first - 1) ||
        font_take_changed_tiles(at, rects, cache_slots) != 0)
        abort();
    for (size_t i = 0; i < first; i++) {
        const font_tile_rect &r = rects[i];
        if (r.w != glyph_w || r.h != glyph_h || r.x % glyph_w || r.y % glyph_h ||
            r.x > atlas_width - glyph_w || r.y > atlas_rows - glyph_h ||
            r.tile != r.x / glyph_w + atlas_width / glyph_w * (r.y / glyph_h) ||
            (i > 0 && r.tile <= rects[i - 1].tile))
            abort();
    }
}

static void check_finite(const float *values, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (!isfinite(values[i]))
            abort();
}

static void check_metrics(const font_atlas *at)
{
    font_shader_params sp;
    if (font_get_shader_params(at, &sp) != 0 || sp.texels_width != atlas_width ||
        sp.tile_size != glyph_w)
        abort();
    check_finite(&sp.atlas_text_height, 6);
    for (float h : accepted_heights) {
        font_metrics m;
        if (font_get_metrics(at, h, &m) != 0)
            abort();
        check_finite(&m.ascent, sizeof m / sizeof m.ascent);
    }
    for (float h : refused_heights) {
        font_metrics m;
        if (font_get_metrics(at, h, &m) != -1 || font_kerning(at, 'A', 'V', h) != 0.0f)
            abort();
    }
}

// Every quad's tile holds its glyph when the layout returns.
static void check_quads(const font_atlas *at, const font_quad *quads, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const font_quad &q = quads[i];
        const font_glyph *g = cache_peek(at->cache, q.codepoint);
        if (!g || g->w == 0 || q.tile != g->u / glyph_w + atlas_width / glyph_w * (g->v / glyph_h) ||
            !(q.tx0 >= (float)g->u && q.tx1 <= (float)(g->u + g->w)) ||
            !(q.ty0 >= (float)g->v && q.ty1 <= (float)(g->v + g->h)))
            abort();
        check_finite(&q.x0, 12);
    }
}

// Field by field: the record has padding.
static bool same_box(const font_text_box &a, const font_text_box &b)
{
    return memcmp(&a.x0, &b.x0, 6 * sizeof a.x0) == 0 && a.lines == b.lines && a.quads == b.quads &&
           a.glyphs == b.glyphs;
}

// The same text through a list of fonts whose only loaded font is this one
// (the list's null and repeated entries passed over) lays out and measures
// the same, every quad from atlas 0.
static void same_through_the_list(font_atlas *at, const char *text, size_t length, float height,
                                  const font_layout_options *options,
                                  const std::vector<font_quad> &quads, const font_text_box &measured)
{
    font_atlas *list[] = {at, NULL, at};
    font_text_box box;
    if (font_measure_fonts(list, 3, text, length, height, options, &box) != 0 ||
        !same_box(box, measured))
        abort();
    std::vector<font_quad> again(quads.size());
    if (font_layout_fonts(list, 3, text, length, height, 10.0f, 20.0f, options, again.data(),
                          again.size(), &box) != 0 ||
        (!again.empty() && memcmp(again.data(), quads.data(), again.size() * sizeof(font_quad)) != 0))
        abort();
    for (const font_quad &q : again)
        if (q.atlas != 0)
            abort();
}

static void lay_out(font_atlas *at, const char *text, size_t length, float height,
                    const font_layout_options *options)
{
    font_text_box measured, laid;
    int answer = font_measure(at, text, length, height, options, &measured);
    if (answer != 0)
        abort();
    std::vector<font_quad> quads(measured.quads);
    answer = font_layout(at, text, length, height, 10.0f, 20.0f, options, quads.data(),
                         quads.size(), &laid);
    // A measure counts every drawn code point, outline or not: at least the
    // quads the layout gives.
    if (answer == FONT_LAYOUT_TOO_SMALL || laid.glyphs != measured.glyphs ||
        (laid.glyphs <= font_layout_glyph_limit() && answer != 0))
        abort();
    if (answer == 0) {
        if (laid.quads > measured.quads)
            abort();
        check_quads(at, quads.data(), laid.quads);
        check_finite(&laid.x0, 6);
        same_through_the_list(at, text, length, height, options, quads, measured);
        std::vector<unsigned char> image(image_width * image_height);
        if (font_draw_quads(at, quads.data(), laid.quads, image.data(), image_width, image_height,
                            image_width) != 0 ||
            font_draw_quads(at, quads.data(), laid.quads, image.data(), image_width, image_height,
                            image_width - 1) != -1)
            abort();
    }
}

// Appends code as UTF-8; a code that has no UTF-8 form adds nothing.
static void append_utf8(std::vector<char> *text, unsigned int code)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return;
    if (code < 0x80) {
        text->push_back((char)code);
        return;
    }
    int continuation = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    static const unsigned char lead[] = {0, 0xC0, 0xE0, 0xF0};
    text->push_back((char)(lead[continuation] | code >> (6 * continuation)));
    for (int k = continuation - 1; k >= 0; k--)
        text->push_back((char)(0x80 | ((code >> (6 * k)) & 0x3F)));
}

// The chosen codes forwards, text_middle, then backwards: every pair of
// neighbours kerns both ways, and the drawn glyphs are mostly cached ones.
static std::vector<char> chosen_text(const std::vector<unsigned int> &codes)
{
    std::vector<char> text;
    for (unsigned int c : codes)
        append_utf8(&text, c);
    text.insert(text.end(), text_middle, text_middle + sizeof text_middle - 1);
    for (size_t i = codes.size(); i-- > 0;)
        append_utf8(&text, codes[i]);
    return text;
}

static void lay_out_texts(font_atlas *at, const std::vector<unsigned int> &codes)
{
    const font_layout_options centred = {1.5f, FONT_ALIGN_CENTRE};
    const font_layout_options refused[] = {{0.0f, FONT_ALIGN_LEFT}, {1.0f, 3}, {NAN, FONT_ALIGN_RIGHT}};
    std::vector<char> text = chosen_text(codes);
    lay_out(at, text.data(), text.size(), accepted_heights[0], NULL);
    lay_out(at, (const char *)input_tail, input_tail_size, accepted_heights[1], &centred);
    font_text_box box;
    font_quad quad;
    for (float h : refused_heights)
        if (font_measure(at, fixed_text, sizeof fixed_text - 1, h, NULL, &box) !=
                FONT_LAYOUT_BAD_ARGUMENT ||
            font_layout(at, fixed_text, sizeof fixed_text - 1, h, 0, 0, NULL, &quad, 1, &box) !=
                FONT_LAYOUT_BAD_ARGUMENT)
            abort();
    for (const font_layout_options &o : refused)
        if (font_measure(at, fixed_text, sizeof fixed_text - 1, 32.0f, &o, &box) !=
            FONT_LAYOUT_BAD_ARGUMENT)
            abort();
}

// A loaded atlas keeps the options it was loaded with.
static void check_options(font_atlas *at)
{
    font_options now, other;
    font_get_options(at, &now);
    font_options_quality(&other);
    if (memcmp(&now, &run_options, sizeof now) != 0 || font_set_options(at, &other) != -1)
        abort();
}

static void exercise(font_atlas *at)
{
    std::vector<unsigned int> codes =
        every_code ? requested_codes() : chosen_codes(&at->priv.stb, input_data, input_size);
    check_options(at);
    request_codes(at, codes);
    query_every_code(at);
    request_hits(at, codes);
    take_changed_tiles(at);
    check_metrics(at);
    lay_out_texts(at, codes);
}

static void no_work(void *, unsigned int) {}

// libFuzzer's per-input time limit comes as SIGALRM, which it ignores on
// any thread but its own: the warm-up's pool threads must not take it. They
// are started here, with the signal blocked, as many as a warm-up uses, and
// keep that mask; the fuzzing thread unblocks it again.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *every = getenv("FUZZ_EVERY_CODE");
    every_code = every && strcmp(every, "1") == 0;
    sigset_t alarm, previous;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, &previous);
    worker_pool_run(worker_pool_max_helpers(), no_work, NULL);
    pthread_sigmask(SIG_SETMASK, &previous, NULL);
    return 0;
}

// The atlas options of a run, picked by the input's length: the defaults,
// the quality preset, and two ends of the ranges.
static font_options options_for(size_t size)
{
    font_options o;
    font_options_specified(&o);
    switch (size % 4) {
    case 1:
        font_options_quality(&o);
        break;
    case 2:
        o.range_in_pixels = 1, o.range_px = 64.0f, o.border = 16, o.fit_tile = 0;
        break;
    case 3:
        o.range_in_pixels = 1, o.range_px = 0.25f, o.border = 1, o.fit_tile = 1;
        o.junction_correction = 1;
        break;
    }
    return o;
}

// Out-of-range options are refused and change nothing.
static void refuse_options(void)
{
    font_options fine, bad[5];
    font_options_quality(&fine);
    for (font_options &b : bad)
        b = fine;
    bad[0].range_px = NAN;
    bad[1].range_px = 64.5f;
    bad[2].border = 0;
    bad[3].border = 17;
    bad[4].junction_correction = 2;
    font_atlas *at = font_init();
    for (const font_options &b : bad)
        if (font_set_options(at, &b) != -1)
            abort();
    font_free(at);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    input_data = data, input_size = size;
    input_tail_size = size < text_tail_bytes ? size : text_tail_bytes;
    input_tail = data + size - input_tail_size;
    run_options = options_for(size);
    refuse_options();
    with_loaded_font(data, size, &run_options, exercise);
    return 0;
}
