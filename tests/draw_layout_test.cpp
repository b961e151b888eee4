// Layout: pens, kerning, lines, alignment, quads over the tiles that hold
// their glyphs, the measure call, and refusals.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include <stb_truetype.h>

#include "cache.h"
#include "font.h"
#include "font_private.h"
#include "temp_folder.h"

namespace {

struct atlas_fixture {
    font_atlas *atlas = font_init();
    std::string bytes;
    stbtt_fontinfo stb{};
    explicit atlas_fixture(const char *path)
    {
        EXPECT_EQ(font_load(atlas, path), 0);
        bytes = slurp(path);
        stbtt_InitFont(&stb, (const unsigned char *)bytes.data(), 0);
    }
    ~atlas_fixture() { font_free(atlas); }
};

struct laid_out {
    int status;
    font_text_box box;
    std::vector<font_quad> quads;
};

laid_out lay_out(font_atlas *at, const std::string &text, float height, float x = 0, float y = 0,
                 const font_layout_options *o = nullptr)
{
    laid_out r;
    r.quads.resize(text.size() + 1);
    r.status = font_layout(at, text.data(), text.size(), height, x, y, o, r.quads.data(), r.quads.size(),
                           &r.box);
    r.quads.resize(r.status == 0 ? r.box.quads : 0);
    return r;
}

// The tile of q holds q's glyph: the cache maps its code point to that tile
// (looked at without marking), at the texel rectangle's corner.
void expect_tile_holds(const font_atlas *at, const font_quad &q)
{
    const font_glyph *g = cache_peek(at->cache, q.codepoint);
    ASSERT_NE(g, nullptr) << q.codepoint;
    EXPECT_EQ(g->u / 32 + 256 * (g->v / 32), q.tile) << q.codepoint;
    EXPECT_EQ(q.tx0, (float)g->u + 0.5f);
    EXPECT_EQ(q.ty0, (float)g->v + 0.5f);
    EXPECT_EQ(q.tx1, (float)(g->u + g->w) - 0.5f);
    EXPECT_EQ(q.ty1, (float)(g->v + g->h) - 0.5f);
}

class EachFont : public testing::TestWithParam<const char *> {};

// Pens advance by the font's advances plus kerning, scaled to the height;
// each quad is its tile's texture scaled by height / 32 at that pen.
TEST_P(EachFont, QuadsSitAtKernedPens)
{
    atlas_fixture f(GetParam());
    const std::string text = "AVA WAVE Tot";
    for (float h : {8.0f, 14.0f, 48.0f, 200.0f}) {
        SCOPED_TRACE(h);
        float x = 10.25f, y = 300.5f, scale = stbtt_ScaleForPixelHeight(&f.stb, h), k = h / 32.0f;
        laid_out r = lay_out(f.atlas, text, h, x, y);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.quads.size(), text.size() - 2);  // two spaces
        int pen_units = 0;
        size_t q = 0;
        for (size_t i = 0; i < text.size(); i++) {
            if (i > 0)
                pen_units += (int)lroundf(font_kerning(f.atlas, text[i - 1], text[i], h) / scale);
            if (text[i] != ' ') {
                const font_quad &quad = r.quads[q++];
                EXPECT_EQ(quad.codepoint, (uint32_t)text[i]);
                expect_tile_holds(f.atlas, quad);
                int32_t ox, oy;
                font_glyph_offset(f.atlas, quad.codepoint, &ox, &oy);
                float pen = x + (float)pen_units * scale;
                EXPECT_NEAR(quad.x0, pen + (float)ox * k, 1e-3f * h) << text[i];
                EXPECT_NEAR(quad.y0, y - (float)oy * k, 1e-3f * h) << text[i];
                EXPECT_NEAR((quad.x1 - quad.x0) / k, quad.tx1 - quad.tx0, 1e-3f);
                EXPECT_NEAR((quad.y1 - quad.y0) / k, quad.ty1 - quad.ty0, 1e-3f);
                EXPECT_EQ(quad.s0, quad.tx0 / 8192.0f);
                EXPECT_EQ(quad.t1, quad.ty1 / 64.0f);
            }
            int advance, bearing;
            stbtt_GetCodepointHMetrics(&f.stb, text[i], &advance, &bearing);
            pen_units += advance;
        }
        EXPECT_NEAR(r.box.pen_x, x + (float)pen_units * scale, 1e-3f * h);
        EXPECT_EQ(r.box.pen_y, y);
    }
}

// Lines go down by line height times spacing; each is aligned on its own
// width; the box spans the first ascent to the last descent.
TEST_P(EachFont, LinesAndAlignment)
{
    atlas_fixture f(GetParam());
    const std::string text = "Ta\nWAVE wave\n\nx";
    const float h = 40.0f, x = 500.0f, y = 100.0f;
    font_metrics m;
    ASSERT_EQ(font_get_metrics(f.atlas, h, &m), 0);
    const char *lines[] = {"Ta", "WAVE wave", "", "x"};
    float widths[4];
    for (int l = 0; l < 4; l++) {
        font_text_box b;
        ASSERT_EQ(font_measure(f.atlas, lines[l], strlen(lines[l]), h, nullptr, &b), 0);
        widths[l] = b.x1 - b.x0;
        EXPECT_EQ(b.lines, 1u);
    }
    EXPECT_EQ(widths[2], 0.0f);
    const struct {
        int align;
        float shift;  // of a line's start, in line widths
    } aligns[] = {{FONT_ALIGN_LEFT, 0.0f}, {FONT_ALIGN_CENTRE, -0.5f}, {FONT_ALIGN_RIGHT, -1.0f}};
    for (const auto &a : aligns)
        for (float spacing : {1.0f, 1.5f}) {
            SCOPED_TRACE(a.align);
            font_layout_options o = {spacing, a.align};
            laid_out r = lay_out(f.atlas, text, h, x, y, &o);
            ASSERT_EQ(r.status, 0);
            ASSERT_EQ(r.box.lines, 4u);
            float pitch = m.line_height * spacing;
            // The first quad of lines 0, 1 and 3 is T, W and x.
            const size_t first_of_line[] = {0, 2, 10};
            const int line_of[] = {0, 1, 3};
            for (int i = 0; i < 3; i++) {
                const font_quad &q = r.quads[first_of_line[i]];
                int32_t ox, oy;
                font_glyph_offset(f.atlas, q.codepoint, &ox, &oy);
                float start = x + a.shift * widths[line_of[i]];
                EXPECT_NEAR(q.x0 - (float)ox * h / 32.0f, start, 1e-3f);
                EXPECT_NEAR(q.y0 + (float)oy * h / 32.0f, y + pitch * (float)line_of[i], 1e-3f);
            }
            EXPECT_NEAR(r.box.x0, x + a.shift * widths[1], 1e-3f);
            EXPECT_NEAR(r.box.x1, x + (1.0f + a.shift) * widths[1], 1e-3f);
            EXPECT_NEAR(r.box.y0, y - m.ascent, 1e-3f);
            EXPECT_NEAR(r.box.y1, y + 3.0f * pitch - m.descent, 1e-3f);
            EXPECT_NEAR(r.box.pen_x, x + (1.0f + a.shift) * widths[3], 1e-3f);
            EXPECT_NEAR(r.box.pen_y, y + 3.0f * pitch, 1e-3f);

            font_text_box measured;
            ASSERT_EQ(font_measure(f.atlas, text.data(), text.size(), h, &o, &measured), 0);
            EXPECT_NEAR(measured.x1 - measured.x0, r.box.x1 - r.box.x0, 1e-3f);
            EXPECT_NEAR(measured.y1 - measured.y0, r.box.y1 - r.box.y0, 1e-3f);
            EXPECT_GE(measured.quads, r.box.quads);
            EXPECT_EQ(measured.glyphs, r.box.glyphs);
        }
}

INSTANTIATE_TEST_SUITE_P(Fonts, EachFont, testing::Values(DEJAVU_SANS, FREESANS_OTF));

// Text in two fonts: FreeSans lacks U+0222, which DejaVu Sans draws; each
// glyph advances by its own font's advance, and kerning stays within a font.
TEST(Layout, FallbackFontsDrawWhatTheFirstLacks)
{
    atlas_fixture sans(FREESANS_OTF), dejavu(DEJAVU_SANS);
    font_atlas *list[] = {sans.atlas, nullptr, dejavu.atlas};
    const std::string text = "AV\xC8\xA2V\xEE\x80\x80";  // A V U+0222 V U+E000
    const float h = 40.0f;
    std::vector<font_quad> quads(8);
    font_text_box box;
    ASSERT_EQ(font_layout_fonts(list, 3, text.data(), text.size(), h, 5, 60, nullptr, quads.data(), 8, &box), 0);
    ASSERT_EQ(box.quads, 5u);
    const uint32_t codes[] = {'A', 'V', 0x222, 'V', 0xE000};
    const uint32_t atlases[] = {0, 0, 2, 0, 0};
    const float scales[] = {stbtt_ScaleForPixelHeight(&sans.stb, h), stbtt_ScaleForPixelHeight(&dejavu.stb, h)};
    float pen = 5.0f;
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const font_quad &q = quads[i];
        EXPECT_EQ(q.codepoint, codes[i]);
        EXPECT_EQ(q.atlas, atlases[i]);
        expect_tile_holds(list[q.atlas], q);
        atlas_fixture &f = q.atlas == 0 ? sans : dejavu;
        float scale = scales[q.atlas == 0 ? 0 : 1];
        if (i == 1)
            pen += font_kerning(sans.atlas, 'A', 'V', h);
        int32_t ox, oy;
        font_glyph_offset(list[q.atlas], q.codepoint, &ox, &oy);
        EXPECT_NEAR(q.x0 - (float)ox * h / 32.0f, pen, 1e-3f);
        int advance, bearing;
        stbtt_GetCodepointHMetrics(&f.stb, (int)q.codepoint, &advance, &bearing);
        pen += (float)advance * scale;
    }
    EXPECT_NEAR(box.pen_x, pen, 1e-3f);
    font_metrics m;
    ASSERT_EQ(font_get_metrics(sans.atlas, h, &m), 0);
    EXPECT_NEAR(box.y0, 60.0f - m.ascent, 1e-4f);

    font_text_box measured;
    ASSERT_EQ(font_measure_fonts(list, 3, text.data(), text.size(), h, nullptr, &measured), 0);
    EXPECT_NEAR(measured.pen_x, box.pen_x - 5.0f, 1e-3f);
    font_atlas *no_first[] = {nullptr, dejavu.atlas};
    EXPECT_EQ(font_layout_fonts(no_first, 2, "a", 1, h, 0, 0, nullptr, quads.data(), 8, &box),
              FONT_LAYOUT_BAD_ARGUMENT);
    EXPECT_EQ(font_layout_fonts(nullptr, 2, "a", 1, h, 0, 0, nullptr, quads.data(), 8, &box),
              FONT_LAYOUT_BAD_ARGUMENT);
    EXPECT_EQ(font_measure_fonts(list, 0, "a", 1, h, nullptr, &measured), FONT_LAYOUT_BAD_ARGUMENT);
}

// Invalid bytes decode as U+FFFD one at a time, as the driver reads them;
// control characters other than '\n' are skipped; a code point the font does
// not map draws its .notdef glyph.
TEST(Layout, DecodesLikeTheDriver)
{
    atlas_fixture f(DEJAVU_SANS);
    const struct {
        std::string text;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"a\xFF" "b", {'a', 0xFFFD, 'b'}},
        {"a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xE2\x82\xAC!", {0x20AC, '!'}},
        {"a\tb\r\x01" "c", {'a', 'b', 'c'}},
        {std::string("a\0b", 3), {'a', 'b'}},
        {"\xEE\x80\x80", {0xE000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        laid_out r = lay_out(f.atlas, c.text, 32.0f);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.quads.size(), c.codes.size());
        for (size_t i = 0; i < c.codes.size(); i++)
            EXPECT_EQ(r.quads[i].codepoint, c.codes[i]);
    }
    font_text_box b;
    laid_out empty = lay_out(f.atlas, "", 32.0f);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.box.quads, 0u);
    EXPECT_EQ(empty.box.lines, 1u);
    EXPECT_EQ(font_measure(f.atlas, "   ", 3, 32.0f, nullptr, &b), 0);
    EXPECT_GT(b.x1, b.x0) << "spaces advance";
}

TEST(Layout, RefusesBadInput)
{
    atlas_fixture f(DEJAVU_SANS);
    font_quad quads[4];
    font_text_box box;
    const char *text = "abc";
    const font_layout_options bad_options[] = {
        {0.0f, FONT_ALIGN_LEFT}, {-1.0f, FONT_ALIGN_LEFT}, {NAN, FONT_ALIGN_LEFT},
        {100.5f, FONT_ALIGN_LEFT}, {1.0f, 3}, {1.0f, -1}};
    for (const font_layout_options &o : bad_options) {
        EXPECT_EQ(font_layout(f.atlas, text, 3, 32, 0, 0, &o, quads, 4, &box), FONT_LAYOUT_BAD_ARGUMENT);
        EXPECT_EQ(font_measure(f.atlas, text, 3, 32, &o, &box), FONT_LAYOUT_BAD_ARGUMENT);
    }
    for (float h : {0.0f, -4.0f, NAN, INFINITY, 10001.0f}) {
        EXPECT_EQ(font_layout(f.atlas, text, 3, h, 0, 0, nullptr, quads, 4, &box), FONT_LAYOUT_BAD_ARGUMENT);
        EXPECT_EQ(font_measure(f.atlas, text, 3, h, nullptr, &box), FONT_LAYOUT_BAD_ARGUMENT);
    }
    EXPECT_EQ(font_layout(nullptr, text, 3, 32, 0, 0, nullptr, quads, 4, &box), FONT_LAYOUT_BAD_ARGUMENT);
    EXPECT_EQ(font_layout(f.atlas, nullptr, 3, 32, 0, 0, nullptr, quads, 4, &box), FONT_LAYOUT_BAD_ARGUMENT);
    EXPECT_EQ(font_layout(f.atlas, text, 3, 32, 0, 0, nullptr, nullptr, 4, &box), FONT_LAYOUT_BAD_ARGUMENT);
    EXPECT_EQ(font_layout(f.atlas, text, 3, 32, 0, 0, nullptr, quads, 4, nullptr), FONT_LAYOUT_BAD_ARGUMENT);
    EXPECT_EQ(font_measure(f.atlas, nullptr, 3, 32, nullptr, &box), FONT_LAYOUT_BAD_ARGUMENT);
    EXPECT_EQ(font_measure(f.atlas, text, 3, 32, nullptr, nullptr), FONT_LAYOUT_BAD_ARGUMENT);

    // Too small an array: nothing written, the count needed reported.
    font_quad sentinel;
    memset(&sentinel, 0xAB, sizeof sentinel);
    for (font_quad &q : quads)
        q = sentinel;
    EXPECT_EQ(font_layout(f.atlas, "a b c", 5, 32, 0, 0, nullptr, quads, 2, &box), FONT_LAYOUT_TOO_SMALL);
    EXPECT_EQ(box.quads, 3u);
    for (const font_quad &q : quads)
        EXPECT_EQ(memcmp(&q, &sentinel, sizeof q), 0);
    EXPECT_EQ(font_layout(f.atlas, "a b c", 5, 32, 0, 0, nullptr, nullptr, 0, &box), FONT_LAYOUT_TOO_SMALL);
    EXPECT_EQ(box.quads, 3u);
}

// Appends code point c (below U+10000) to s in UTF-8.
void append_utf8(std::string *s, unsigned c)
{
    if (c < 0x800) {
        *s += (char)(0xC0 | (c >> 6));
    } else {
        *s += (char)(0xE0 | (c >> 12));
        *s += (char)(0x80 | ((c >> 6) & 0x3F));
    }
    *s += (char)(0x80 | (c & 0x3F));
}

// Hits until the cache has just cleared its marks: held must be in the
// cache and not in slot 0, zero the glyph in slot 0. After zero's hit slot
// 0 stays marked until a clearing, which the next of held's hits then shows
// as slot 0 free. The next clearing comes 256 markings later.
void wait_for_clearing(font_atlas *at, unsigned zero, unsigned held)
{
    font_get_glyph_texture(at, zero);
    for (int i = 0; i < 257; i++) {
        font_get_glyph_texture(at, held);
        if (cache_get(at->cache) == 0)
            return;
    }
    ADD_FAILURE() << "no clearing in 257 markings";
}

// The code point whose glyph is in slot 0, among those requested.
unsigned in_slot_zero(const font_atlas *at, const std::vector<unsigned> &requested)
{
    for (unsigned c : requested) {
        const font_glyph *g = cache_peek(at->cache, c);
        if (g && g->u == 0 && g->v == 0)
            return c;
    }
    return 0;
}

// Lays out n distinct code points: 64 held in the cache, then n - 64 new
// ones, with the cache's clearing placed at request `at` of the call. The
// new glyphs' misses after the clearing take the lowest free tiles, which
// hold the glyphs requested before it. Returns the status; every quad of a
// success must sit on a tile holding its glyph.
int lay_out_with_clearing_at(atlas_fixture *f, size_t n, int clearing, unsigned *next_new,
                             std::vector<unsigned> *requested)
{
    font_atlas *at = f->atlas;
    int x0, y0, x1, y1;
    std::string text;
    for (unsigned c = 0x21; c < 0x21 + 64; c++) {
        text += (char)c;
        font_get_glyph_texture(at, c);
    }
    for (size_t i = 64; i < n; i++) {
        while (!font_has_glyph(at, *next_new) || !stbtt_GetCodepointBox(&f->stb, (int)*next_new, &x0, &y0, &x1, &y1))
            (*next_new)++;
        requested->push_back(*next_new);
        append_utf8(&text, (*next_new)++);
    }
    wait_for_clearing(at, in_slot_zero(at, *requested), 0x22);
    for (int i = 0; i < 256 - clearing; i++)
        font_get_glyph_texture(at, 0x22);
    laid_out r = lay_out(at, text, 32.0f);
    EXPECT_EQ(r.box.glyphs, n);
    if (r.status == 0) {
        EXPECT_EQ(r.quads.size(), n);
        for (const font_quad &q : r.quads)
            expect_tile_holds(at, q);
    }
    return r.status;
}

// At the stated limit every call succeeds wherever the clearing falls; one
// above it a call either succeeds with every tile holding its glyph or says
// it needs too many; past what the cache can ever hold it always says so.
TEST(Layout, GlyphLimitHoldsWhereverTheCacheClears)
{
    ASSERT_EQ(font_layout_glyph_limit(), 128u);
    atlas_fixture f(DEJAVU_SANS);
    std::vector<unsigned> requested;
    for (unsigned c = 0x21; c < 0x21 + 64; c++)
        requested.push_back(c);
    unsigned next_new = 0xC0;  // Latin, Greek, Cyrillic: 64 or 65 new ones a call
    const int clearings[] = {1, 2, 3, 17, 40, 63, 64, 65, 66, 100, 127, 128};
    for (int at : clearings) {
        SCOPED_TRACE(at);
        EXPECT_EQ(lay_out_with_clearing_at(&f, 128, at, &next_new, &requested), 0);
    }
    int refused = 0;
    for (int at : clearings) {
        SCOPED_TRACE(at);
        int status = lay_out_with_clearing_at(&f, 129, at, &next_new, &requested);
        EXPECT_TRUE(status == 0 || status == FONT_LAYOUT_TOO_MANY_GLYPHS) << status;
        refused += status != 0;
    }
    printf("129 distinct glyphs: refused at %d of %zu places of the clearing\n", refused,
           sizeof clearings / sizeof clearings[0]);

    std::string too_many;
    for (unsigned c = 0x21; c < 0x7F; c++)
        too_many += (char)c;
    for (unsigned c = 0x400; c < 0x400 + 164; c++)
        append_utf8(&too_many, c);
    laid_out r = lay_out(f.atlas, too_many, 32.0f);
    EXPECT_EQ(r.status, FONT_LAYOUT_TOO_MANY_GLYPHS);
    EXPECT_EQ(r.box.glyphs, 258u);
}

}  // namespace
