// Packing: the smallest power-of-two square or 2:1 texture that holds every
// box, no two boxes sharing a texel, and the count that fits when they do
// not all fit.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "bake_pack.h"

namespace {

std::vector<bake_glyph> boxes(const std::vector<std::pair<int, int>> &sizes)
{
    std::vector<bake_glyph> glyphs;
    uint32_t code = 0;
    for (const auto &s : sizes) {
        bake_glyph g = {};
        g.codepoint = code++;
        g.width = s.first;
        g.height = s.second;
        glyphs.push_back(g);
    }
    return glyphs;
}

// Every box inside the texture, and no two boxes closer than the gutter:
// each box and the gutter texels right of and below it cover a texel at
// most once.
void expect_disjoint_inside(const std::vector<bake_glyph> &glyphs, uint32_t w, uint32_t h)
{
    std::vector<int> owner((size_t)w * h, -1);
    for (size_t i = 0; i < glyphs.size(); i++) {
        const bake_glyph &g = glyphs[i];
        if (g.width == 0)
            continue;
        ASSERT_LE(g.atlas_x + (uint32_t)g.width, w) << i;
        ASSERT_LE(g.atlas_y + (uint32_t)g.height, h) << i;
        for (uint32_t y = g.atlas_y; y < std::min(h, g.atlas_y + g.height + bake_gutter); y++)
            for (uint32_t x = g.atlas_x; x < std::min(w, g.atlas_x + g.width + bake_gutter); x++) {
                int &o = owner[(size_t)y * w + x];
                ASSERT_EQ(o, -1) << "boxes " << o << " and " << i << " overlap";
                o = (int)i;
            }
    }
}

TEST(BakePack, PicksTheSmallestTextureThatHoldsEveryBox)
{
    struct {
        std::vector<std::pair<int, int>> sizes;
        uint32_t width, height;
    } cases[] = {
        // A box and its gutter; the gutter of the last column or row may
        // lie past the texture.
        {{{7, 7}}, 8, 8},
        {{{8, 8}}, 8, 8},
        {{{7, 7}, {7, 7}}, 16, 8},
        {{{8, 8}, {8, 8}}, 32, 16},  // 8 + gutter + 8 is past 16
        {{{7, 7}, {7, 7}, {7, 7}, {7, 7}}, 16, 16},
        {{{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}}, 32, 16},
        {{{7, 7}, {8, 7}}, 16, 8},   // 7 + gutter + 8 fills 16
        {{{9, 7}}, 16, 8},
        {{{7, 9}}, 16, 16},
        {{{3, 5}, {0, 0}, {5, 3}, {2, 2}}, 16, 8},  // a box without texels takes no room
        {{{0, 0}}, 1, 1},
        {{{4096, 4096}}, 4096, 4096},
        {{{4096, 2048}}, 4096, 2048},
    };
    for (const auto &c : cases) {
        std::vector<bake_glyph> glyphs = boxes(c.sizes);
        bake_packing p = bake_pack(&glyphs, 4096);
        ASSERT_TRUE(p.fits);
        EXPECT_EQ(p.width, c.width) << c.sizes.size() << " boxes";
        EXPECT_EQ(p.height, c.height) << c.sizes.size() << " boxes";
        expect_disjoint_inside(glyphs, p.width, p.height);
    }
}

// Glyph-like boxes of many sizes fill the texture tightly.
TEST(BakePack, PacksMixedBoxesTightly)
{
    std::vector<std::pair<int, int>> sizes;
    uint64_t area = 0;
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; i++) {
        seed = seed * 1103515245u + 12345u;
        int w = 6 + (int)(seed >> 16) % 30;
        seed = seed * 1103515245u + 12345u;
        int h = 10 + (int)(seed >> 16) % 30;
        sizes.push_back({w, h});
        area += (uint64_t)w * h;
    }
    std::vector<bake_glyph> glyphs = boxes(sizes);
    bake_packing p = bake_pack(&glyphs, 4096);
    ASSERT_TRUE(p.fits);
    expect_disjoint_inside(glyphs, p.width, p.height);
    // The next smaller texture could not have held the area.
    uint64_t texture = (uint64_t)p.width * p.height;
    EXPECT_GT(2 * area, texture);
    EXPECT_GE(texture, area);
}

TEST(BakePack, CountsWhatFitsWhenNotEverythingDoes)
{
    struct {
        std::vector<std::pair<int, int>> sizes;
        size_t fitting;
    } cases[] = {
        {{{64, 64}, {1, 1}}, 1},
        {{{40, 40}, {40, 40}, {40, 40}}, 1},
        {{{31, 64}, {31, 64}, {31, 64}}, 2},
        {{{65, 1}}, 0},
    };
    for (const auto &c : cases) {
        std::vector<bake_glyph> glyphs = boxes(c.sizes);
        std::vector<bake_glyph> before = glyphs;
        bake_packing p = bake_pack(&glyphs, 64);
        EXPECT_FALSE(p.fits);
        EXPECT_EQ(p.fitting, c.fitting);
        EXPECT_EQ(p.boxes, c.sizes.size());
        for (size_t i = 0; i < glyphs.size(); i++)
            EXPECT_EQ(glyphs[i].atlas_x + glyphs[i].atlas_y, before[i].atlas_x + before[i].atlas_y);
    }
}

}  // namespace
