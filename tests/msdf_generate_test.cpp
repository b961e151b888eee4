// msdf_genGlyph as a whole: bitmap geometry, row order, the early return,
// the allocator context's rules and the order of its blocks, and the
// orientation mend. Glyphs come from a tiny TrueType font built here, whose
// glyph boxes are written independently of the outlines.
#include <gtest/gtest.h>

#include <stdio.h>

#include <vector>

#include "msdf_test_support.h"
#include "vector.h"

#if defined(__SANITIZE_ADDRESS__)
#define TR_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TR_HAVE_LSAN 1
#endif
#endif
#ifdef TR_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// --- A tiny TrueType font ----------------------------------------------

struct FontPt {
    short x, y;
    bool on = true;
};

struct TinyGlyph {
    short box[4];  // xMin, yMin, xMax, yMax as written in the glyph header
    std::vector<std::vector<FontPt>> contours;
};

struct Bytes {
    std::vector<unsigned char> b;
    void u16(unsigned v)
    {
        b.push_back((unsigned char)(v >> 8));
        b.push_back((unsigned char)v);
    }
    void u32(unsigned long v)
    {
        u16((unsigned)(v >> 16) & 0xffff);
        u16((unsigned)v & 0xffff);
    }
    void pad() { while (b.size() % 4) b.push_back(0); }
};

Bytes glyph_data(const TinyGlyph &g)
{
    Bytes d;
    if (g.contours.empty())
        return d;
    d.u16((unsigned)g.contours.size());
    for (short v : g.box)
        d.u16((unsigned short)v);
    unsigned end = 0;
    std::vector<FontPt> pts;
    for (const auto &c : g.contours) {
        end += (unsigned)c.size();
        d.u16(end - 1);
        pts.insert(pts.end(), c.begin(), c.end());
    }
    d.u16(0);  // no instructions
    for (const FontPt &p : pts)
        d.b.push_back(p.on ? 1 : 0);  // 16-bit deltas, no repeats
    short prev = 0;
    for (const FontPt &p : pts) {
        d.u16((unsigned short)(short)(p.x - prev));
        prev = p.x;
    }
    prev = 0;
    for (const FontPt &p : pts) {
        d.u16((unsigned short)(short)(p.y - prev));
        prev = p.y;
    }
    d.pad();
    return d;
}

// The tables stb_truetype needs: cmap, glyf, head, hhea, hmtx, loca, maxp.
std::vector<unsigned char> build_font(const std::vector<TinyGlyph> &glyphs)
{
    Bytes glyf, loca;
    for (const TinyGlyph &g : glyphs) {
        loca.u32(glyf.b.size());
        Bytes d = glyph_data(g);
        glyf.b.insert(glyf.b.end(), d.b.begin(), d.b.end());
    }
    loca.u32(glyf.b.size());

    Bytes cmap;  // one Unicode encoding with an empty format 4 map
    cmap.u16(0), cmap.u16(1), cmap.u16(0), cmap.u16(3), cmap.u32(12);
    cmap.u16(4), cmap.u16(24), cmap.u16(0), cmap.u16(2), cmap.u16(2), cmap.u16(0), cmap.u16(0);
    cmap.u16(0xffff), cmap.u16(0), cmap.u16(0xffff), cmap.u16(1), cmap.u16(0);

    Bytes head;
    head.b.assign(54, 0);
    head.b[18] = 0x04, head.b[19] = 0x00;  // unitsPerEm 1024
    head.b[51] = 1;                        // long loca offsets
    Bytes hhea;
    hhea.b.assign(36, 0);
    hhea.b[35] = 1;  // one long metric
    Bytes hmtx;
    hmtx.b.assign(4, 0);
    Bytes maxp;
    maxp.u32(0x00005000), maxp.u16((unsigned)glyphs.size());

    struct Table {
        const char *tag;
        Bytes *data;
    } tables[] = {{"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
                  {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
    const unsigned n = sizeof tables / sizeof tables[0];
    Bytes font;
    font.u32(0x00010000), font.u16(n), font.u16(0), font.u16(0), font.u16(0);
    unsigned long offset = 12 + 16 * n;
    for (const Table &t : tables) {
        font.b.insert(font.b.end(), t.tag, t.tag + 4);
        font.u32(0), font.u32(offset), font.u32(t.data->b.size());
        t.data->pad();
        offset += t.data->b.size();
    }
    for (const Table &t : tables)
        font.b.insert(font.b.end(), t.data->b.begin(), t.data->b.end());
    return font.b;
}

enum {
    g_empty,
    g_square,
    g_square_reversed,
    g_worked_box,
    g_tall_box,
    g_flat,
    g_ring,
    g_teardrop,
    g_ring_reversed,
};

const std::vector<FontPt> square = {{0, 0}, {0, 640}, {640, 640}, {640, 0}};
// Reversed and started on the left side's top, so each side keeps its colour.
const std::vector<FontPt> square_reversed = {{0, 640}, {0, 0}, {640, 0}, {640, 640}};
const std::vector<FontPt> hole = {{192, 192}, {448, 192}, {448, 448}, {192, 448}};
const std::vector<FontPt> hole_reversed = {{448, 192}, {192, 192}, {192, 448}, {448, 448}};

const std::vector<TinyGlyph> tiny_glyphs = {
    {{0, 0, 0, 0}, {}},
    {{0, 0, 640, 640}, {square}},
    {{0, 0, 640, 640}, {square_reversed}},
    {{-50, -200, 550, 700}, {{{0, 0}, {0, 600}, {500, 600}, {500, 0}}}},
    {{0, 0, 640, 1280}, {square}},
    {{0, 0, 640, 0}, {{{0, 0}, {640, 0}}}},
    {{0, 0, 640, 640}, {square, hole}},
    {{0, 0, 320, 320}, {{{0, 0}, {320, 640, false}}}},
    {{0, 0, 640, 640}, {square_reversed, hole_reversed}},
};

struct TinyFont : testing::Test {
    std::vector<unsigned char> data = build_font(tiny_glyphs);
    stbtt_fontinfo font;
    void SetUp() override { ASSERT_TRUE(stbtt_InitFont(&font, data.data(), 0)); }
};

// Scale 1/64 puts one texel on one shape unit, so the squares' sample
// points are whole numbers and their distances exact.
const float unit_scale = 1.0f / 64;
const float half_range = 0.5f;

msdf_Result filled_result()
{
    msdf_Result r;
    memset(&r, 0xab, sizeof r);
    return r;
}

struct Generated {
    AllocLog log;
    msdf_Result result = filled_result();
    int ok = 0;
    Generated(stbtt_fontinfo *font, int glyph, uint32_t border, float scale, float range)
    {
        msdf_AllocCtx ctx = logging_ctx(&log);
        ok = msdf_genGlyph(&result, font, glyph, border, scale, range, &ctx);
    }
    ~Generated() { free_live_blocks(&log); }
    float at(int x, int row, int k) const { return result.rgb[3 * (row * result.width + x) + k]; }
    float median_at(int x, int row) const
    {
        return (float)msdf_median(at(x, row, 0), at(x, row, 1), at(x, row, 2));
    }
    size_t floats() const { return 3 * (size_t)result.width * result.height; }
};

// --- Geometry ------------------------------------------------------------

TEST(GlyphGeometry, BoxScaleAndBorderGiveSizeAndPlacement)
{
    msdf_Geometry g = msdf_glyphGeometry(-50, -200, 550, 700, 4, 0.0625f);
    EXPECT_EQ(g.xoff, 0.0f);
    EXPECT_EQ(g.yoff, 0.0f);
    EXPECT_EQ(g.glyphWidth, 600.0f);
    EXPECT_EQ(g.glyphHeight, 900.0f);
    EXPECT_EQ(g.w, 46);  // ceil(37.5) + 8
    EXPECT_EQ(g.h, 65);  // ceil(56.25) + 8
    EXPECT_EQ(g.glyphOrgX, -3);  // -3.125 truncated toward zero
    EXPECT_EQ(g.glyphOrgY, -12);
    EXPECT_EQ(g.translateX, -7);
    EXPECT_EQ(g.translateY, -16);

    msdf_Geometry whole = msdf_glyphGeometry(0, 0, 640, 640, 4, 0.0625f);
    EXPECT_EQ(whole.w, 48);
    msdf_Geometry borderless = msdf_glyphGeometry(-50, -200, 550, 700, 0, 0.0625f);
    EXPECT_EQ(borderless.w, 38);
    EXPECT_EQ(borderless.h, 57);
    EXPECT_EQ(borderless.translateX, -3);
}

TEST_F(TinyFont, ResultCarriesTheWorkedGeometry)
{
    Generated gen(&font, g_worked_box, 4, 0.0625f, 0.0625f);
    msdf_Result untouched = filled_result();
    ASSERT_EQ(gen.ok, 1);
    EXPECT_EQ(gen.result.glyphIdx, g_worked_box);
    EXPECT_EQ(gen.result.width, 46);
    EXPECT_EQ(gen.result.height, 65);
    EXPECT_EQ(gen.result.yOffset, -16);
    EXPECT_EQ(gen.result.left_bearing, untouched.left_bearing);
    EXPECT_EQ(gen.result.advance, untouched.advance);
    ASSERT_FALSE(gen.log.blocks.empty());
    EXPECT_EQ(gen.result.rgb, gen.log.blocks[0]);
    EXPECT_EQ(gen.log.sizes[0], 46u * 65 * 3 * sizeof(float));
}

TEST_F(TinyFont, TopRowIsStoredFirst)
{
    // The square fills the lower half of a box twice its height: samples
    // (x, y) map to (x - 4, y - 4) in shape units, and storage row h - 1 - y.
    Generated gen(&font, g_tall_box, 4, unit_scale, half_range);
    ASSERT_EQ(gen.ok, 1);
    ASSERT_EQ(gen.result.width, 18);
    ASSERT_EQ(gen.result.height, 28);
    const int h = 28;
    EXPECT_EQ(gen.median_at(9, h - 1 - 9), 10.5f) << "centre (5, 5): 0.5 + 5 / 0.5";
    EXPECT_EQ(gen.median_at(9, h - 1), -7.5f) << "bottom row, 4 below the square";
    EXPECT_EQ(gen.median_at(9, 0), -25.5f) << "top row, 13 above the square";
}

// --- Early return and the allocator context ----------------------------

TEST_F(TinyFont, GlyphWithoutContoursReturnsZeroAndReleasesItsBitmap)
{
    Generated gen(&font, g_empty, 4, 0.0625f, 0.0625f);
    msdf_Result untouched = filled_result();
    EXPECT_EQ(gen.ok, 0);
    EXPECT_EQ(memcmp(&gen.result, &untouched, sizeof untouched), 0);
    // The missing box counts as zeros: the bitmap is the border alone.
    ASSERT_EQ(gen.log.sizes, std::vector<size_t>{8 * 8 * 3 * sizeof(float)});
    EXPECT_EQ(gen.log.released, std::vector<int>{0});

    // A record from an earlier generation keeps its bitmap pointer too.
    Generated earlier(&font, g_square, 4, 0.0625f, 0.0625f);
    msdf_Result kept = earlier.result;
    msdf_AllocCtx ctx = logging_ctx(&earlier.log);
    EXPECT_EQ(msdf_genGlyph(&earlier.result, &font, g_empty, 4, 0.0625f, 0.0625f, &ctx), 0);
    EXPECT_EQ(memcmp(&earlier.result, &kept, sizeof kept), 0);
}

TEST_F(TinyFont, BlocksAreObtainedAndReleasedInTheirOrder)
{
    Generated gen(&font, g_ring, 4, unit_scale, half_range);
    ASSERT_EQ(gen.ok, 1);
    const size_t w = 18, h = 18, edge = sizeof(msdf_EdgeSegment);
    const std::vector<size_t> obtained = {
        3 * w * h * sizeof(float),  // 0 bitmap
        2 * sizeof(msdf_Indices),   // 1 contour ranges
        2 * sizeof(msdf_Contour),   // 2 contours
        5 * edge,                   // 3 edges of the square (move + 4 lines)
        5 * edge,                   // 4 edges of the hole
        8 * sizeof(int),            // 5 corner list
        2 * sizeof(int),            // 6 windings
        2 * sizeof(msdf_MultiDistance),  // 7 per-contour distances
        w * h * sizeof(msdf_Clash),      // 8 clash list
    };
    EXPECT_EQ(gen.log.sizes, obtained);
    // Corner list at the end of colouring; then edges, contours, distances,
    // ranges, windings, the outline (-1: the font reader's block); then the
    // clash list. The bitmap stays with the caller.
    EXPECT_EQ(gen.log.released, (std::vector<int>{5, 3, 4, 2, 7, 1, 6, -1, 8}));
    EXPECT_EQ(live_count(gen.log), 1);
}

TEST_F(TinyFont, ReplacedEdgeArraysAreReleasedWhenReplaced)
{
    // One quadratic that turns back on itself: one corner, one edge, so
    // colouring replaces its edge array by seven slots.
    Generated gen(&font, g_teardrop, 4, unit_scale, half_range);
    ASSERT_EQ(gen.ok, 1);
    ASSERT_GE(gen.log.sizes.size(), 6u);
    EXPECT_EQ(gen.log.sizes[3], 2 * sizeof(msdf_EdgeSegment));
    EXPECT_EQ(gen.log.sizes[5], 7 * sizeof(msdf_EdgeSegment));
    ASSERT_GE(gen.log.released.size(), 3u);
    EXPECT_EQ(gen.log.released[0], 3);
    EXPECT_EQ(gen.log.released[1], 4) << "then the corner list";
    EXPECT_EQ(gen.log.released[2], 5) << "the replacement goes first at release";
    EXPECT_EQ(live_count(gen.log), 1);
}

TEST_F(TinyFont, NullContextUsesMallocAndFreeAndNullFreeReleasesNothing)
{
    Generated logged(&font, g_ring, 4, unit_scale, half_range);
    ASSERT_EQ(logged.ok, 1);

    msdf_Result r = filled_result();
    ASSERT_EQ(msdf_genGlyph(&r, &font, g_ring, 4, unit_scale, half_range, nullptr), 1);
    EXPECT_EQ(memcmp(r.rgb, logged.result.rgb, logged.floats() * sizeof(float)), 0);
    free(r.rgb);  // anything else left behind shows up as a leak

    AllocLog log;
    msdf_AllocCtx keep = {log_alloc, nullptr, &log};
    msdf_Result k = filled_result();
#ifdef TR_HAVE_LSAN
    __lsan_disable();  // the outline array is the font reader's and stays behind
#endif
    int ok = msdf_genGlyph(&k, &font, g_ring, 4, unit_scale, half_range, &keep);
#ifdef TR_HAVE_LSAN
    __lsan_enable();
#endif
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(log.sizes, logged.log.sizes);
    EXPECT_EQ(live_count(log), (int)log.blocks.size());
    EXPECT_EQ(memcmp(k.rgb, logged.result.rgb, logged.floats() * sizeof(float)), 0);
    free_live_blocks(&log);
}

TEST(RealFonts, OnlyTheBitmapOutlivesTheCall)
{
    for (const char *path : {DEJAVU_MONO, FREESANS_OTF}) {
        FILE *f = fopen(path, "rb");
        ASSERT_NE(f, nullptr) << path;
        std::vector<unsigned char> data;
        for (int ch; (ch = fgetc(f)) != EOF;)
            data.push_back((unsigned char)ch);
        fclose(f);
        stbtt_fontinfo font;
        ASSERT_TRUE(stbtt_InitFont(&font, data.data(), 0));
        float scale = stbtt_ScaleForPixelHeight(&font, 32);
        for (int cp : {' ', 'a', '8', '%', '@'}) {
            Generated gen(&font, stbtt_FindGlyphIndex(&font, cp), 4, scale, 0.0625f);
            EXPECT_EQ(gen.ok, cp != ' ') << path << " '" << (char)cp << "'";
            EXPECT_EQ(live_count(gen.log), gen.ok) << path << " '" << (char)cp << "'";
        }
    }
}

// --- Orientation ---------------------------------------------------------

TEST_F(TinyFont, ReversedOutlinesGiveTheSameFieldAsClockwiseOnes)
{
    for (int pair : {0, 1}) {
        int cw = pair ? g_ring : g_square, ccw = pair ? g_ring_reversed : g_square_reversed;
        Generated forward(&font, cw, 4, unit_scale, half_range);
        Generated reversed(&font, ccw, 4, unit_scale, half_range);
        ASSERT_EQ(forward.ok, 1);
        ASSERT_EQ(reversed.ok, 1);
        ASSERT_EQ(forward.floats(), reversed.floats());
        // Whole-number geometry keeps every value exact, so the mirror is
        // exact too.
        for (size_t i = 0; i < forward.floats(); i++)
            EXPECT_EQ(forward.result.rgb[i], reversed.result.rgb[i])
                << "glyph " << cw << ", float " << i;
        // Inside is above 0.5 in both: the centre of the square's side.
        EXPECT_GT(forward.median_at(5, 9), 0.5f);
        EXPECT_GT(reversed.median_at(5, 9), 0.5f);
    }

    Generated forward(&font, g_square, 4, unit_scale, half_range);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(forward.at(9, 8, k), 10.5f) << "clockwise is the field as computed";
}

TEST_F(TinyFont, OutlineOfZeroAreaIsNotMirrored)
{
    // Two lines back and forth: winding 0, every texel at the sentinel.
    Generated flat(&font, g_flat, 4, unit_scale, half_range);
    ASSERT_EQ(flat.ok, 1);
    const float sentinel = 0.5f + (float)-1e24 * 2.0f;
    for (size_t i = 0; i < flat.floats(); i++)
        ASSERT_EQ(flat.result.rgb[i], sentinel) << i;
}

}  // namespace
