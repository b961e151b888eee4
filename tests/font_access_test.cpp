#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <string>

#include "font.h"
#include "font_private.h"

namespace {

// The texels inside the outline, placed through font_glyph_offset, must
// span the glyph's own box. The glyphs have straight edges at their box
// sides, so the outermost inside sample lies less than one pixel within
// each side; an offset one pixel off lands outside that window.
TEST(FontGlyphOffset, InsideTexelsSpanTheGlyphBox)
{
    const struct {
        const char *font;
        unsigned int code;
    } cases[] = {
        {DEJAVU_SANS, 'H'},
        {DEJAVU_SANS, 'L'},
        {DEJAVU_SANS, '_'},  // wholly below the baseline: truncation toward zero
        {DEJAVU_SANS, '|'},  // taller than a tile: only its top rows are kept
        {DEJAVU_MONO, 'E'},
        {FREESANS_OTF, 'H'},  // CFF outlines
        {FREESANS_OTF, 'T'},
    };
    const float slack = 0.1f;  // the ramp's outline sits a fraction off 127.5
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + (char)c.code);
        font_atlas *at = font_init();
        ASSERT_EQ(font_load(at, c.font), 0);
        const font_glyph *g = font_get_glyph_texture(at, c.code);
        ASSERT_NE(g, nullptr);
        ASSERT_GT(g->w, 0u);
        uint32_t width = 0;
        const unsigned char *texels = font_texels(at, &width);
        EXPECT_EQ(width, 8192u);
        int32_t ox = 0, oy = 0;
        font_glyph_offset(at, c.code, &ox, &oy);

        int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MIN, bottom = INT32_MAX;
        for (uint32_t j = 0; j < g->h; j++)
            for (uint32_t i = 0; i < g->w; i++) {
                const unsigned char *t = texels + 3 * ((size_t)(g->v + j) * width + g->u + i);
                int median = std::max(std::min(t[0], t[1]), std::min(std::max(t[0], t[1]), t[2]));
                if (median <= 127)
                    continue;
                int32_t x = ox + (int32_t)i, y = oy - (int32_t)j;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::max(top, y);
                bottom = std::min(bottom, y);
            }
        ASSERT_LE(left, right) << "no texel inside the outline";

        int x0, y0, x1, y1;
        stbtt_GetGlyphBox(&at->priv.stb, stbtt_FindGlyphIndex(&at->priv.stb, (int)c.code), &x0,
                          &y0, &x1, &y1);
        float s = at->priv.scale;
        EXPECT_GE((float)left - (float)x0 * s, -slack);
        EXPECT_LE((float)left - (float)x0 * s, 1.0f);
        EXPECT_GE((float)x1 * s - (float)right, -slack);
        EXPECT_LE((float)x1 * s - (float)right, 1.0f);
        EXPECT_GE((float)y1 * s - (float)top, -slack);
        EXPECT_LE((float)y1 * s - (float)top, 1.0f);
        if (g->h < 32) {
            EXPECT_GE((float)bottom - (float)y0 * s, -slack);
            EXPECT_LE((float)bottom - (float)y0 * s, 1.0f);
        }
        font_free(at);
    }
}

TEST(FontGlyphAdvance, FollowsTheFontsOwnWidths)
{
    font_atlas *at = font_init();
    ASSERT_EQ(font_load(at, DEJAVU_MONO), 0);
    float m = font_glyph_advance(at, 'm');
    EXPECT_GT(m, 10.0f);
    EXPECT_LT(m, 32.0f);
    EXPECT_EQ(font_glyph_advance(at, 'i'), m);
    EXPECT_EQ(font_glyph_advance(at, ' '), m);  // no texture, an advance all the same
    font_free(at);

    at = font_init();
    ASSERT_EQ(font_load(at, DEJAVU_SANS), 0);
    EXPECT_GT(font_glyph_advance(at, 'm'), 2.0f * font_glyph_advance(at, 'i'));
    EXPECT_GT(font_glyph_advance(at, ' '), 0.0f);
    font_free(at);
}

}  // namespace
