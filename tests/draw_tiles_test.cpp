// Changed tiles: what a renderer must upload after requests, and nothing
// after requests answered from the cache.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "font.h"

namespace {

// Checks the list of changed atlas tiles by requesting glyphs, singly, through a layout and
// through a warm-up, and draining the list in between. Each test loads its own atlas, which the
// destructor frees. Draining removes the rectangles it hands out, so a check depends on the drains
// before it, and moving one shifts the expected counts.
struct loaded {
    font_atlas *atlas = font_init();
    loaded() { EXPECT_EQ(font_load(atlas, DEJAVU_SANS), 0); }
    ~loaded() { font_free(atlas); }
};

// The call returns how many tiles were pending, which can exceed the room given, so the size is
// cut to what fits. With 3 pending and room for 2, n is 3 and the vector ends with 2 entries.
std::vector<font_tile_rect> take(font_atlas *at, size_t capacity = 64)
{
    std::vector<font_tile_rect> rects(capacity);
    size_t n = font_take_changed_tiles(at, rects.data(), capacity);
    rects.resize(std::min(n, capacity));
    return rects;
}

TEST(ChangedTiles, NewGlyphsOnlyAndEachOnce)
{
    loaded l;
    EXPECT_TRUE(take(l.atlas).empty()) << "a fresh atlas is all zero";
    const font_glyph *a = font_get_glyph_texture(l.atlas, 'A');
    const font_glyph *b = font_get_glyph_texture(l.atlas, 'b');
    font_get_glyph_texture(l.atlas, ' ');  // no outline: no texel written
    std::vector<font_tile_rect> r = take(l.atlas);
    ASSERT_EQ(r.size(), 2u);
    const font_glyph *glyphs[] = {a, b};
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(r[i].x, glyphs[i]->u);
        EXPECT_EQ(r[i].y, glyphs[i]->v);
        EXPECT_EQ(r[i].w, 32u);
        EXPECT_EQ(r[i].h, 32u);
        // A row holds 256 tiles of 32 texels, so a glyph at u 64, v 32 is tile 2 + 256 = 258.
        EXPECT_EQ(r[i].tile, glyphs[i]->u / 32 + 256 * (glyphs[i]->v / 32));
    }
    font_get_glyph_texture(l.atlas, 'A');
    font_get_glyph_texture(l.atlas, 'b');
    EXPECT_TRUE(take(l.atlas).empty()) << "requests answered from the cache change nothing";

    // Through a layout and the warm-up alike.
    font_quad quads[8];
    font_text_box box;
    ASSERT_EQ(font_layout(l.atlas, "Ab c", 4, 20, 0, 0, nullptr, quads, 8, &box), 0);
    r = take(l.atlas);
    ASSERT_EQ(r.size(), 1u);
    // A and b are cached and the space takes no quad, so c has the third quad and the only new
    // tile.
    EXPECT_EQ(r[0].tile, quads[2].tile);
    const unsigned int codes[] = {'x', 'y', 'A'};
    const font_glyph *records[3];
    font_warm_up(l.atlas, codes, 3, 2, records);
    r = take(l.atlas);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].x, records[0]->u);
    EXPECT_EQ(r[1].x, records[1]->u);
}

// The tile rectangles cover every texel that changed: a copy of the buffer
// kept up to date through them equals the buffer.
TEST(ChangedTiles, CopyKeptThroughThemEqualsTheBuffer)
{
    loaded l;
    uint32_t row = 0;
    const unsigned char *texels = font_texels(l.atlas, &row);
    std::vector<unsigned char> copy(texels, texels + 3 * (size_t)row * 64);
    for (unsigned c = 0x21; c < 0x21 + 300; c++) {  // past 256: tiles are given again
        font_get_glyph_texture(l.atlas, c);
        // Two rows of 256 tiles make 512, so no drain is cut short. The last code, 332, is not a
        // multiple of 7; without its own condition the final changes would be missing from the
        // copy.
        if (c % 7 == 0 || c == 0x21 + 299)
            for (const font_tile_rect &t : take(l.atlas, 512))
                for (uint32_t y = t.y; y < t.y + t.h; y++)
                    memcpy(&copy[3 * ((size_t)y * row + t.x)], &texels[3 * ((size_t)y * row + t.x)], 3 * t.w);
    }
    EXPECT_EQ(memcmp(copy.data(), texels, copy.size()), 0);
}

TEST(ChangedTiles, SmallArraysKeepTheRestAndBadArgumentsGiveNothing)
{
    loaded l;
    std::vector<uint32_t> tiles;
    for (char c : {'a', 'b', 'c'}) {
        const font_glyph *g = font_get_glyph_texture(l.atlas, (unsigned)c);
        tiles.push_back(g->u / 32 + 256 * (g->v / 32));
    }
    // Tiles are handed out in ascending index order, whatever order the glyphs were requested in.
    std::sort(tiles.begin(), tiles.end());
    font_tile_rect r[2];
    // A refused call must leave the pending tiles alone: the count below still finds all 3.
    EXPECT_EQ(font_take_changed_tiles(l.atlas, nullptr, 2), 0u);
    EXPECT_EQ(font_take_changed_tiles(nullptr, r, 2), 0u);
    EXPECT_EQ(font_take_changed_tiles(l.atlas, nullptr, 0), 3u) << "a count without taking any";
    EXPECT_EQ(font_take_changed_tiles(l.atlas, r, 2), 3u);
    EXPECT_EQ(r[0].tile, tiles[0]);
    EXPECT_EQ(r[1].tile, tiles[1]);
    EXPECT_EQ(font_take_changed_tiles(l.atlas, r, 2), 1u);
    EXPECT_EQ(r[0].tile, tiles[2]);
    EXPECT_EQ(font_take_changed_tiles(l.atlas, r, 2), 0u);
}

}  // namespace
