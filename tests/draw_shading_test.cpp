// The CPU drawing: small text keeps clean surroundings and solid insides,
// and bad arguments draw nothing.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "font.h"

namespace {

struct loaded {
    font_atlas *atlas = font_init();
    explicit loaded(const char *path) { EXPECT_EQ(font_load(atlas, path), 0); }
    ~loaded() { font_free(atlas); }
};

// A black square (U+25A0), whole in its tile, drawn at text heights down
// to 8 px: its inside reaches 255 and the quad's corner pixels, beyond its
// edge, stay 0, whatever the range in screen pixels (0.3 px for DejaVu Sans
// at 8 px, 2.6 for FreeSans at 32).
TEST(CpuDrawing, SmallTextHasNoBoxAndSolidInsides)
{
    for (const char *path : {DEJAVU_SANS, FREESANS_OTF}) {
        loaded l(path);
        for (float h : {8.0f, 12.0f, 20.0f, 32.0f, 100.0f}) {
            SCOPED_TRACE(std::string(path) + " at " + std::to_string(h));
            font_quad q;
            font_text_box box;
            const char block[] = "\xE2\x96\xA0";
            ASSERT_TRUE(font_has_glyph(l.atlas, 0x25A0));
            ASSERT_EQ(font_layout(l.atlas, block, 3, h, 4.0f, 4.0f + h, nullptr, &q, 1, &box), 0);
            const int w = 256, ht = 256;
            std::vector<unsigned char> image((size_t)w * ht, 0);
            ASSERT_EQ(font_draw_quads(l.atlas, &q, 1, image.data(), w, ht, w), 0);
            int x0 = (int)q.x0, y0 = (int)q.y0, x1 = (int)q.x1, y1 = (int)q.y1;
            int inside = 0, outside_lit = 0, full = 0;
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++) {
                    unsigned char v = image[(size_t)y * w + x];
                    bool corner = (x - x0 < 1 || x1 - x < 1) && (y - y0 < 1 || y1 - y < 1);
                    outside_lit += corner && v != 0;
                    inside += v > 0;
                    full += v == 255;
                }
            EXPECT_EQ(outside_lit, 0) << "a grey box around the glyph";
            EXPECT_GT(full, 0) << "the inside never reaches full coverage";
            EXPECT_GT(inside, 0);
        }
    }
}

TEST(CpuDrawing, RefusesBadArguments)
{
    loaded l(DEJAVU_SANS);
    font_quad q;
    font_text_box box;
    ASSERT_EQ(font_layout(l.atlas, "A", 1, 32, 0, 30, nullptr, &q, 1, &box), 0);
    std::vector<unsigned char> image(64 * 64, 7);
    const struct {
        const font_atlas *atlas;
        const font_quad *quads;
        size_t count;
        unsigned char *pixels;
        uint32_t w, h;
        size_t stride;
    } cases[] = {
        {nullptr, &q, 1, image.data(), 64, 64, 64}, {l.atlas, nullptr, 1, image.data(), 64, 64, 64},
        {l.atlas, &q, 1, nullptr, 64, 64, 64},      {l.atlas, &q, 1, image.data(), 0, 64, 64},
        {l.atlas, &q, 1, image.data(), 64, 0, 64},  {l.atlas, &q, 1, image.data(), 64, 64, 63},
    };
    for (const auto &c : cases)
        EXPECT_EQ(font_draw_quads(c.atlas, c.quads, c.count, c.pixels, c.w, c.h, c.stride), -1);
    for (unsigned char v : image)
        ASSERT_EQ(v, 7);

    // Quads reaching past the image are cut to it; an empty list draws nothing.
    font_quad far = q;
    far.x0 -= 1000.0f;
    far.y1 += 1000.0f;
    EXPECT_EQ(font_draw_quads(l.atlas, &far, 1, image.data(), 64, 64, 64), 0);
    EXPECT_EQ(font_draw_quads(l.atlas, nullptr, 0, image.data(), 64, 64, 64), 0);
}

}  // namespace
