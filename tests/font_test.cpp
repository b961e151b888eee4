/*
 * Drives the font atlas from outside through loading, dumping, texel conversion and single glyph
 * requests. The loading tests make their own atlas, while the glyph tests share a fixture that
 * loads one and wraps its allocator in a counter, so a cache hit shows as an unchanged count.
 * Requests return records whose position and size are then checked against the atlas bytes and
 * against the generator's last result kept in the atlas. Several checks depend on request order,
 * since a new glyph takes the tile after the previous one.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <stb_image.h>

#include "cache.h"
#include "font.h"
#include "font_private.h"
#include "texel.h"

namespace {

// 8192 texels a row, 64 rows and 3 bytes a texel: 8192 * 64 * 3 = 1572864, room for two rows of
// 32-texel tiles.
const size_t texel_buffer_bytes = 1572864;

// The process id keeps tests running in parallel processes apart; within one process the same name
// gives the same path.
std::string temp_path(const char *name)
{
    return std::string("/tmp/font_test_") + std::to_string(getpid()) + "_" + name;
}

std::string write_file(const char *name, const std::vector<unsigned char> &bytes)
{
    std::string path = temp_path(name);
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// Counts the generator's allocations while forwarding to the atlas's own.
struct counting_ctx {
    msdf_AllocCtx inner;
    int allocs;
};

void *count_alloc(size_t n, void *c)
{
    counting_ctx *k = (counting_ctx *)c;
    k->allocs++;
    // The generator passes the counter as its context, so the wrapped allocator must be given its
    // own saved context, not c.
    return k->inner.alloc(n, k->inner.ctx);
}

void count_free(void *p, void *c)
{
    counting_ctx *k = (counting_ctx *)c;
    k->inner.free(p, k->inner.ctx);
}

TEST(FontLoad, RefusesMissingArgumentsAndNonFonts)
{
    font_atlas *at = font_init();
    EXPECT_EQ(font_load(NULL, DEJAVU_MONO), -1);
    // A nonzero pattern makes a stray write visible, even one that stores zero. It also overwrites
    // the record's pointers, so plain free releases it below.
    memset(at, 0xA5, sizeof *at);
    EXPECT_EQ(font_load(at, NULL), -1);
    for (size_t i = 0; i < sizeof *at; i++)
        ASSERT_EQ(((unsigned char *)at)[i], 0xA5) << "byte " << i << " changed";

    free(at);

    at = font_init();
    std::string zeros = write_file("zeros", std::vector<unsigned char>(1024, 0));
    EXPECT_EQ(font_load(at, zeros.c_str()), -1);
    EXPECT_EQ(at->file_size, 1024);  // the file stays loaded in the record
    EXPECT_EQ(font_free(at), 0);
    unlink(zeros.c_str());
}

TEST(FontLoadDeathTest, MissingFileEndsTheProgram)
{
    font_atlas *at = font_init();
    // The load runs in a child process, so the exit leaves this process and its atlas alive to be
    // freed afterwards.
    EXPECT_EXIT(font_load(at, "/nonexistent/monospace.ttf"), testing::ExitedWithCode(1),
                "Cannot open file /nonexistent/monospace.ttf");
    free(at);
}

TEST(FontLoad, SetsUpAClearedAtlas)
{
    font_atlas *at = font_init();
    ASSERT_EQ(font_load(at, DEJAVU_MONO), 0);
    EXPECT_EQ(at->width, 8192u);
    EXPECT_EQ(at->height, 8192u);
    std::vector<unsigned char> zeros(texel_buffer_bytes, 0);
    EXPECT_EQ(memcmp(at->atlas, zeros.data(), zeros.size()), 0);
    EXPECT_EQ(at->priv.scale, stbtt_ScaleForPixelHeight(&at->priv.stb, 32.0f));
    EXPECT_EQ(at->priv.ctx.ctx, nullptr);
    EXPECT_GT(at->file_size, 0);

    std::string png = temp_path("fresh.png");
    font_dump(at, png.c_str());
    int w, h, n;
    // Asking for 0 channels keeps the file's own count, so n tells what was really written.
    unsigned char *img = stbi_load(png.c_str(), &w, &h, &n, 0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(n, 3);
    for (int i = 0; i < 128 * 128 * 3; i++)
        ASSERT_EQ(img[i], 0) << i;
    stbi_image_free(img);
    unlink(png.c_str());
    EXPECT_EQ(font_free(at), 0);
}

TEST(Texel, ConversionOfWorkedValues)
{
    texel_ramp k = texel_ramp_for_tile(32.0f);
    // With 32 this is 0.5 - (0.85 - 0.5) / 2 = 0.325.
    EXPECT_EQ(k.ts, 0.5f - (((0.7f * 32.0f + 32.0f) / 64.0f) - 0.5f) / 2.0f);
    // The bytes fit 255 * ((value + 32) / 64 - ts) / (1 - 2 * ts), clamped and cut to a whole
    // number: 1.0 gives 0.190625 / 0.35 * 255 = 138.9, hence 138. The ramp's ends lie near -11.2
    // and 11.2, and NAN is expected to give 0.
    const struct {
        float value;
        int byte;
    } cases[] = {{0.0f, 127}, {0.5f, 133}, {1.0f, 138}, {-1.0f, 116}, {-32.0f, 0}, {32.0f, 255},
                 {-11.2f, 0},  {1e30f, 255}, {-1e30f, 0},  {NAN, 0},     {11.3f, 255}};
    for (const auto &c : cases)
        EXPECT_EQ(texel_byte(c.value, &k), c.byte) << c.value;
}

class GlyphRequest : public testing::Test {
protected:
    font_atlas *at = nullptr;
    counting_ctx counter{};

    void SetUp() override
    {
        at = font_init();
        ASSERT_EQ(font_load(at, DEJAVU_MONO), 0);
        // Save the allocator before replacing it, and only after loading, so the count covers
        // glyph requests alone. The counter is a fixture member and therefore still exists when
        // TearDown frees the atlas.
        counter.inner = at->priv.ctx;
        at->priv.ctx = msdf_AllocCtx{count_alloc, count_free, &counter};
    }
    void TearDown() override { font_free(at); }

    // No bounds check: y must stay below the 64 rows of the buffer. Texel (32, 1) starts at byte 3
    // * (8192 + 32) = 24672.
    const unsigned char *texel(uint32_t x, uint32_t y) { return at->atlas + 3 * ((size_t)y * at->width + x); }

    // True when some texel of the rectangle is not black.
    bool any_lit(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
    {
        // The right and bottom edges are exclusive, so a rectangle of zero width or height counts
        // as unlit.
        for (uint32_t y = y0; y < y1; y++)
            for (uint32_t x = x0; x < x1; x++)
                if (texel(x, y)[0] | texel(x, y)[1] | texel(x, y)[2])
                    return true;
        return false;
    }
};

// One process per test keeps the cache fresh: the first request of each
// test takes slot 0 only when the test runs alone, so slots are read off
// the records instead of assumed.
TEST_F(GlyphRequest, NewGlyphsTakeConsecutiveTilesAndRepeatsComeFromTheCache)
{
    const font_glyph *c = font_get_glyph_texture(at, 'c');
    ASSERT_NE(c, nullptr);
    const font_glyph *i = font_get_glyph_texture(at, 'i');
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(c->codepoint, (uint32_t)'c');
    // Holds unless 'c' took the last of a row's 256 tiles, at column 8160, where the next tile
    // would start a new row.
    EXPECT_EQ(i->u, c->u + 32);
    EXPECT_EQ(i->v, c->v);
    EXPECT_EQ(c->u % 32, 0u);
    int allocs = counter.allocs;
    EXPECT_GT(allocs, 0);

    EXPECT_EQ(font_get_glyph_texture(at, 'c'), c);
    EXPECT_EQ(font_get_glyph_texture(at, 'i'), i);
    EXPECT_EQ(counter.allocs, allocs) << "a hit must not generate";

    // The size is the generator's bitmap, border included.
    int x0, y0, x1, y1;
    stbtt_GetGlyphBox(&at->priv.stb, stbtt_FindGlyphIndex(&at->priv.stb, 'c'), &x0, &y0, &x1, &y1);
    float s = at->priv.scale;
    // The box is in font units: a scaled width of 17.2 rounds up to 18 and gives 26 with the
    // border. This works only for glyphs that fit a tile, since larger ones are cut.
    EXPECT_EQ(c->w, (uint32_t)(ceilf((float)(x1 - x0) * s) + 8.0f));
    EXPECT_EQ(c->h, (uint32_t)(ceilf((float)(y1 - y0) * s) + 8.0f));
    EXPECT_TRUE(any_lit(c->u, c->v, c->u + c->w, c->v + c->h));
}

TEST_F(GlyphRequest, SpaceIsAnEmptyTextureInASlotOfItsOwn)
{
    const font_glyph *a = font_get_glyph_texture(at, 'a');
    const font_glyph *space = font_get_glyph_texture(at, ' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->w, 0u);
    EXPECT_EQ(space->h, 0u);
    EXPECT_EQ(space->u, a->u + 32);
    // Checks the full tile, because a rectangle built from the record's zero size would be empty
    // and prove nothing.
    EXPECT_FALSE(any_lit(space->u, space->v, space->u + 32, space->v + 32));
    EXPECT_EQ(font_get_glyph_texture(at, ' '), space);
    // Landing one tile further shows that the space used up a slot and that its repeat did not
    // take another.
    EXPECT_EQ(font_get_glyph_texture(at, 'o')->u, space->u + 32);
}

TEST_F(GlyphRequest, UnmappedCodePointIsGlyphZeroUnderItsOwnCode)
{
    const unsigned int unmapped = 0x10FFFD;
    ASSERT_EQ(stbtt_FindGlyphIndex(&at->priv.stb, unmapped), 0);
    const font_glyph *g = font_get_glyph_texture(at, unmapped);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->codepoint, unmapped);
    // This field describes the last glyph generated, so it must be read before another new glyph
    // is requested.
    EXPECT_EQ(at->priv.msdf.glyphIdx, 0);
    EXPECT_GT(g->w, 0u);  // DejaVu's .notdef is a drawn box
    EXPECT_EQ(font_get_glyph_texture(at, unmapped), g);
}

TEST_F(GlyphRequest, TallGlyphIsCutToItsOwnTile)
{
    // '|' spans from above the ascender to below the baseline: taller than
    // 32 texels with its border.
    const font_glyph *bar = font_get_glyph_texture(at, '|');
    ASSERT_NE(bar, nullptr);
    // The generator's result keeps the uncut height, while the record holds the height after
    // cutting to 32.
    ASSERT_GT(at->priv.msdf.height, 32);
    EXPECT_EQ(bar->h, 32u);
    EXPECT_EQ(bar->w, (uint32_t)at->priv.msdf.width);
    EXPECT_TRUE(any_lit(bar->u, bar->v, bar->u + 32, bar->v + 32));
    // Nothing outside the tile was touched.
    EXPECT_FALSE(any_lit(0, 0, bar->u, 64));
    EXPECT_FALSE(any_lit(bar->u + 32, 0, at->width, 64));
    EXPECT_FALSE(any_lit(bar->u, bar->v + 32, bar->u + 32, 64));
}

}  // namespace
