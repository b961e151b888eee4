/*
 * Checks that an atlas refuses invalid options, holds valid ones fixed once a font is loaded, and
 * turns generated fields into bytes as those options say. The first tests set and read options
 * around refused and successful loads. The tile tests generate a glyph's floating-point bitmap
 * again and compare it with what the atlas stored, so expected values come from the generator and
 * not from saved images. The parameterised fixture does this for several fonts under the quality
 * options, and its warm-up test compares two whole atlases instead.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "font.h"
#include "font_options.h"
#include "font_private.h"
#include "texel.h"

namespace {

// Two NaN ranges count as equal here, although NaN == NaN is false: an atlas that does not use its
// range may store a NaN, and reading it back must still match.
bool same_options(const font_options &a, const font_options &b)
{
    return a.range_in_pixels == b.range_in_pixels && a.border == b.border && a.fit_tile == b.fit_tile &&
           a.junction_correction == b.junction_correction &&
           (a.range_px == b.range_px || (isnan(a.range_px) && isnan(b.range_px)));
}

font_options quality()
{
    font_options o;
    font_options_quality(&o);
    return o;
}

TEST(FontOptions, RefusesBadValuesAndChangesNothing)
{
    struct bad_case {
        const char *what;
        // Spoils one field of an otherwise valid set, so a refusal can only be due to that field.
        void (*spoil)(font_options *);
    };
    const bad_case cases[] = {
        {"range NaN", [](font_options *o) { o->range_px = NAN; }},
        {"range 0", [](font_options *o) { o->range_px = 0.0f; }},
        {"range negative", [](font_options *o) { o->range_px = -4.0f; }},
        {"range over 64", [](font_options *o) { o->range_px = 64.5f; }},
        {"range infinite", [](font_options *o) { o->range_px = INFINITY; }},
        {"border 0", [](font_options *o) { o->border = 0; }},
        {"border over 16", [](font_options *o) { o->border = 17; }},
        {"range flag 2", [](font_options *o) { o->range_in_pixels = 2; }},
        {"fit flag -1", [](font_options *o) { o->fit_tile = -1; }},
        {"junction flag 2", [](font_options *o) { o->junction_correction = 2; }},
    };
    // One atlas serves all the cases: since a refusal must change nothing, the defaults have to be
    // read back after each of them.
    font_atlas *at = font_init();
    font_options defaults, got;
    font_options_specified(&defaults);
    for (const bad_case &c : cases) {
        font_options o = quality();
        c.spoil(&o);
        EXPECT_EQ(font_set_options(at, &o), -1) << c.what;
        font_get_options(at, &got);
        EXPECT_TRUE(same_options(got, defaults)) << c.what;
    }
    EXPECT_EQ(font_set_options(nullptr, &defaults), -1);
    EXPECT_EQ(font_set_options(at, nullptr), -1);

    // The bounds themselves are allowed; a range the atlas does not use is not looked at.
    font_options edge = quality();
    // The largest values accepted, against 64.5 and 17 refused above.
    edge.range_px = 64.0f;
    edge.border = 16;
    EXPECT_EQ(font_set_options(at, &edge), 0);
    font_options unused = defaults;
    unused.range_px = NAN;
    EXPECT_EQ(font_set_options(at, &unused), 0);
    font_get_options(at, &got);
    EXPECT_TRUE(same_options(got, unused));
    // The unused NaN must not upset a load either.
    ASSERT_EQ(font_load(at, DEJAVU_MONO), 0);
    font_free(at);
}

TEST(FontOptions, NewAtlasHasTheDefaultsAndOptionsAreFixedByALoad)
{
    font_atlas *at = font_init();
    font_options got, defaults, q = quality();
    font_options_specified(&defaults);
    font_get_options(at, &got);
    EXPECT_TRUE(same_options(got, defaults));
    // A refused load keeps the options set and leaves them open.
    EXPECT_EQ(font_set_options(at, &q), 0);
    // The bytes after the first three are zero.
    const unsigned char noise[16] = {1, 2, 3};
    EXPECT_EQ(font_load_memory(at, noise, sizeof noise), FONT_ERROR_NOT_A_FONT);
    font_get_options(at, &got);
    EXPECT_TRUE(same_options(got, q));
    // A valid set that differs from q, so that accepting it shows the options are still open after
    // the refused load.
    font_options other = q;
    other.border = 3;
    EXPECT_EQ(font_set_options(at, &other), 0);
    // Put q back, because the check after the load expects it.
    EXPECT_EQ(font_set_options(at, &q), 0);
    ASSERT_EQ(font_load(at, DEJAVU_MONO), 0);
    // The defaults are valid, so this refusal comes from the load alone.
    EXPECT_EQ(font_set_options(at, &defaults), -1);
    font_get_options(at, &got);
    EXPECT_TRUE(same_options(got, q));
    font_free(at);
}

// The atlas as specified: every byte of a tile is the ramp of the plain
// generator's field, and the reported edge and range are the ramp's.
TEST(FontOptionsAtlas, DefaultTilesAreTheSpecifiedConversion)
{
    font_atlas *at = font_init();
    ASSERT_EQ(font_load(at, DEJAVU_MONO), 0);
    // The edge is a fraction of a full byte: 133.2 / 255 is about 0.522, not the 0.5 of the
    // quality options.
    EXPECT_NEAR(at->edge_value * 255.0f, 133.2f, 0.05f);
    EXPECT_NEAR(at->range_texels, 89.6f * at->priv.scale, 1e-4f);
    texel_ramp k = texel_ramp_for_tile(32.0f);
    for (unsigned code : {'$', 'm', '|'}) {
        const font_glyph *g = font_get_glyph_texture(at, code);
        ASSERT_NE(g, nullptr);
        int idx = stbtt_FindGlyphIndex(&at->priv.stb, (int)code);
        msdf_Result r = {};
        ASSERT_EQ(msdf_genGlyph(&r, &at->priv.stb, idx, 4, at->priv.scale, 0.0625f, nullptr), 1);
        // A tile holds at most 32 texels each way: a bitmap 40 wide is stored 32 wide. The
        // bitmap's rows keep their full length, so it is indexed below by r.width and not by g->w.
        ASSERT_EQ(g->w, (uint32_t)std::min(r.width, 32));
        ASSERT_EQ(g->h, (uint32_t)std::min(r.height, 32));
        for (uint32_t j = 0; j < g->h; j++)
            for (uint32_t i = 0; i < g->w; i++)
                for (int c = 0; c < 3; c++) {
                    unsigned char stored = at->atlas[3 * ((size_t)(g->v + j) * at->width + g->u + i) + c];
                    ASSERT_EQ(stored, texel_byte(r.rgb[3 * (j * r.width + i) + c], &k))
                        << (char)code << " texel " << i << ", " << j;
                }
        free(r.rgb);
    }
    font_free(at);
}


// Gives each test an atlas of its own, with the font named by the parameter. The options go in
// before the load, which fixes them. TearDown runs even when an assertion in SetUp fails.
class QualityAtlas : public testing::TestWithParam<const char *> {
protected:
    font_atlas *at = nullptr;
    void SetUp() override
    {
        at = font_init();
        font_options q = quality();
        ASSERT_EQ(font_set_options(at, &q), 0);
        ASSERT_EQ(font_load(at, GetParam()), 0);
    }
    void TearDown() override { font_free(at); }
    // Three bytes per texel, in rows as wide as the atlas: with width 512, u 10 and v 2, texel (1,
    // 0) starts at byte 3 * (2 * 512 + 11) = 3105.
    const unsigned char *texel(const font_glyph *g, uint32_t i, uint32_t j)
    {
        return at->atlas + 3 * ((size_t)(g->v + j) * at->width + g->u + i);
    }
};

// Bytes span 4 pixels whatever the font's units: a texel whose field lies
// d pixels inside the outline holds 255 * (0.5 + d / 4), clamped.
TEST_P(QualityAtlas, BytesSpanTheRangeInPixels)
{
    font_shader_params params;
    ASSERT_EQ(font_get_shader_params(at, &params), 0);
    EXPECT_FLOAT_EQ(params.range_texels, 4.0f) << "the contract reports the range in effect";
    EXPECT_FLOAT_EQ(params.edge_value, 0.5f);
    EXPECT_EQ(params.border, 2u);
    // Turns a difference in field value into pixels, so that d below is the distance from the
    // outline, positive inside.
    float px_per_value = font_pixels_per_value(at->priv.scale, 0.0625f);
    for (unsigned code : {'O', 'a', 'W'}) {
        const font_glyph *g = font_get_glyph_texture(at, code);
        msdf_Result r = {};
        ASSERT_EQ(font_generate(at, code, &r), 1);
        int spread = 0;
        for (uint32_t j = 0; j < g->h; j++)
            for (uint32_t i = 0; i < g->w; i++)
                for (int c = 0; c < 3; c++) {
                    float d = (r.rgb[3 * (j * r.width + i) + c] - 0.5f) * px_per_value;
                    // For d = 1 this is 255 * 0.75 = 191.25; from d = 2 on it is 255, and from -2
                    // down it is 0.
                    float want = 255.0f * std::min(1.0f, std::max(0.0f, 0.5f + d / 4.0f));
                    // Rounding to a whole byte costs up to 0.5; the rest is slack for float
                    // arithmetic.
                    ASSERT_NEAR(texel(g, i, j)[c], want, 0.51f) << (char)code;
                    // Values within 1.5 pixels of the outline are clear of the clamps at 2.
                    // Without any of them, the comparison would prove only 0 and 255.
                    spread += fabsf(d) < 1.5f;
                }
        EXPECT_GT(spread, 0) << "some texels lie inside the ramp";
        // font_generate's bitmap goes back through the atlas's own allocator, not through free as
        // in the test that calls msdf_genGlyph.
        at->priv.ctx.free(r.rgb, at->priv.ctx.ctx);
    }
}

// No printable ASCII glyph is cut: its tile holds the whole bitmap, whose
// outer ring lies outside the outline, and its offset is the generator's
// own placement of that bitmap.
TEST_P(QualityAtlas, EveryPrintableGlyphIsStoredWhole)
{
    for (unsigned code = 33; code <= 126; code++) {
        const font_glyph *g = font_get_glyph_texture(at, code);
        ASSERT_NE(g, nullptr);
        msdf_Result r = {};
        ASSERT_EQ(font_generate(at, code, &r), 1) << (char)code;
        EXPECT_EQ(g->w, (uint32_t)r.width) << (char)code;
        EXPECT_EQ(g->h, (uint32_t)r.height) << (char)code;
        int32_t x = 0, y = 0;
        font_glyph_offset(at, code, &x, &y);
        // The reported y is yOffset plus the height less one: a yOffset of -2 and a height of 20
        // give 17.
        EXPECT_EQ(y - (int32_t)g->h + 1, r.yOffset) << (char)code;
        for (uint32_t j = 0; j < g->h; j++)
            for (uint32_t i = 0; i < g->w; i++) {
                if (i != 0 && j != 0 && i + 1 != g->w && j + 1 != g->h)
                    continue;
                const unsigned char *t = texel(g, i, j);
                // The median of the three channels decides inside or outside; a single channel may
                // be high outside the outline. For 200, 40, 90 it is max(40, min(200, 90)) = 90.
                int median = std::max(std::min(t[0], t[1]), std::min(std::max(t[0], t[1]), t[2]));
                EXPECT_LT(median, 128) << (char)code << " ring texel " << i << ", " << j;
            }
        at->priv.ctx.free(r.rgb, at->priv.ctx.ctx);
    }
}

// The warm-up generates on other threads from a copy of the record: it must
// carry the options, giving the tiles and records of one-by-one requests.
TEST_P(QualityAtlas, WarmUpKeepsTheOptions)
{
    std::vector<unsigned int> codes;
    for (unsigned code = 33; code <= 126; code++)
        codes.push_back(code);
    std::vector<const font_glyph *> warmed(codes.size());
    font_warm_up(at, codes.data(), codes.size(), 4, warmed.data());

    font_atlas *one_by_one = font_init();
    font_options q = quality();
    ASSERT_EQ(font_set_options(one_by_one, &q), 0);
    ASSERT_EQ(font_load(one_by_one, GetParam()), 0);
    // Requested in the order of the warm-up's list, because the records compared hold the tiles'
    // positions too.
    for (size_t i = 0; i < codes.size(); i++) {
        const font_glyph *g = font_get_glyph_texture(one_by_one, codes[i]);
        ASSERT_NE(g, nullptr);
        ASSERT_NE(warmed[i], nullptr);
        EXPECT_EQ(memcmp(g, warmed[i], sizeof *g), 0) << (char)codes[i];
    }
    // The first 64 rows, gaps between tiles included.
    size_t bytes = (size_t)at->width * 64 * 3;
    EXPECT_EQ(memcmp(at->atlas, one_by_one->atlas, bytes), 0);
    font_free(one_by_one);
}

// Runs each of the three parameterised tests once per font, nine runs in all.
INSTANTIATE_TEST_SUITE_P(Fonts, QualityAtlas, testing::Values(DEJAVU_MONO, DEJAVU_SANS, FREESANS_OTF));

}  // namespace
