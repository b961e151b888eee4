// The baked texture holds the module's generator fields, converted into
// bytes over a range given in pixels, at the place the metrics files say.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "bake_fields.h"
#include "bake_formats.h"
#include "bake_run.h"
#include "font.h"
#include "font_options.h"
#include "font_private.h"
#include "msdf.h"
#include "temp_folder.h"

namespace {

class BakeFields : public TempFolderTest {
protected:
    BakeFields() : TempFolderTest("bake_fields_test") {}

    // Bakes chars of font into the test's folder; the set and the PNG's texels.
    bool bake(const char *font, const std::string &chars, float size_px, float range_px, bake_set *set,
              std::vector<unsigned char> *png_rgb, bool quality = false)
    {
        bake_args args;
        args.quality = quality;
        args.font = font;
        args.prefix = dir + "/baked";
        args.chars = chars;
        args.size_px = size_px;
        args.range_px = range_px;
        args.threads = 4;
        bake_report report;
        std::string error;
        int status = bake_run(args, nullptr, &report, set, &error);
        EXPECT_EQ(status, bake_status_written) << error;
        int w = 0, h = 0, n = 0;
        unsigned char *img = stbi_load((dir + "/baked.png").c_str(), &w, &h, &n, 3);
        EXPECT_NE(img, nullptr);
        if (status != bake_status_written || !img) {
            stbi_image_free(img);
            return false;
        }
        EXPECT_EQ((uint32_t)w, set->atlas_width);
        EXPECT_EQ((uint32_t)h, set->atlas_height);
        png_rgb->assign(img, img + 3 * (size_t)w * h);
        stbi_image_free(img);
        return true;
    }
};

// The bytes at each glyph's atlas bounds in the PNG equal the conversion of
// the floats that direct generator calls give for the same glyph, scale,
// border, field range and correction, on a TrueType and a CFF font, with
// and without the quality preset.
TEST_F(BakeFields, TextureHoldsTheGeneratorFieldsBitForBit)
{
    struct font_case {
        const char *font;
        float size_px, range_px;
        bool quality;
    } cases[] = {{DEJAVU_SANS, 32.0f, 4.0f, false}, {FREESANS_OTF, 48.0f, 6.0f, false}, {DEJAVU_SANS, 40.0f, 4.0f, true}};
    for (const font_case &fc : cases) {
        SCOPED_TRACE(fc.font);
        bake_set set;
        std::vector<unsigned char> png;
        ASSERT_TRUE(bake(fc.font, "32-126,0x20AC,0xE9", fc.size_px, fc.range_px, &set, &png, fc.quality));
        EXPECT_EQ(set.options.junction_correction, fc.quality ? 1 : 0);
        font_conversion k = font_conversion_for(&set.options, set.scale, glyph_range);
        bake_font font;
        std::string error;
        ASSERT_TRUE(bake_font_open(fc.font, &font, &error)) << error;
        float scale = stbtt_ScaleForPixelHeight(&font.stb, fc.size_px);
        ASSERT_EQ(set.scale, scale);
        size_t compared = 0;
        for (const bake_glyph &g : set.glyphs) {
            msdf_Result direct = {};
            int idx = stbtt_FindGlyphIndex(&font.stb, (int)g.codepoint);
            ASSERT_EQ(idx, g.index);
            int made = msdf_genGlyphCorrected(&direct, &font.stb, idx, set.options.border, scale, glyph_range,
                                              nullptr, font_correction(&set.options));
            ASSERT_EQ(made != 0, g.width > 0) << g.codepoint;
            if (!made)
                continue;
            ASSERT_EQ(direct.width, g.width);
            ASSERT_EQ(direct.height, g.height);
            ASSERT_EQ(direct.yOffset, g.origin_y);
            for (int y = 0; y < g.height; y++)
                for (int x = 0; x < g.width; x++)
                    for (int c = 0; c < 3; c++) {
                        size_t at = 3 * ((g.atlas_y + (size_t)y) * set.atlas_width + g.atlas_x + x) + c;
                        float v = direct.rgb[3 * ((size_t)y * direct.width + x) + c];
                        ASSERT_EQ(png[at], font_convert(&k, v)) << g.codepoint << " at " << x << "," << y;
                    }
            free(direct.rgb);
            compared++;
        }
        EXPECT_GE(compared, 90u);
    }
}

// The median of a texel's three bytes: where a shader finds the outline.
int median_byte(const std::vector<unsigned char> &png, const bake_set &set, const bake_glyph &g, int x, int row)
{
    const unsigned char *t = &png[3 * ((g.atlas_y + (size_t)row) * set.atlas_width + g.atlas_x + x)];
    int lo = std::min(t[0], std::min(t[1], t[2])), hi = std::max(t[0], std::max(t[1], t[2]));
    return t[0] + t[1] + t[2] - lo - hi;
}

// Across the straight left side of 'I', the bytes climb 255 per range_px
// pixels, and the outline (value 0.5) crosses where the font puts it, at
// the side and on the baseline: the range is in pixels and the placement of
// every texel is the one bake_glyph states.
TEST_F(BakeFields, RangeIsInPixelsAndTheOutlineSitsWhereTheFontHasIt)
{
    for (float range_px : {2.0f, 4.0f, 8.0f}) {
        SCOPED_TRACE(range_px);
        bake_set set;
        std::vector<unsigned char> png;
        ASSERT_TRUE(bake(DEJAVU_SANS, "73", 64.0f, range_px, &set, &png));
        ASSERT_EQ(set.glyphs.size(), 1u);
        const bake_glyph &g = set.glyphs[0];
        bake_font font;
        std::string error;
        ASSERT_TRUE(bake_font_open(DEJAVU_SANS, &font, &error));
        int x0, y0, x1, y1;
        ASSERT_TRUE(stbtt_GetGlyphBox(&font.stb, g.index, &x0, &y0, &x1, &y1));
        ASSERT_EQ(y0, 0);  // 'I' stands on the baseline
        double left_px = x0 * (double)set.scale;
        // Column i samples x = origin_x + i; row j samples y = origin_y + height - 1 - j.
        auto row_of = [&](int y_px) { return g.height - 1 - (y_px - g.origin_y); };
        int middle = row_of((int)(y1 * set.scale / 2));
        int out = (int)floor(left_px) - g.origin_x, in = out + 1;
        int step = median_byte(png, set, g, in, middle) - median_byte(png, set, g, out, middle);
        EXPECT_NEAR(step, 255.0 / range_px, 1.5);
        double crossing = g.origin_x + out + (127.5 - median_byte(png, set, g, out, middle)) / step;
        EXPECT_NEAR(crossing, left_px, 0.05);
        int stem = (int)lround((x0 + x1) / 2.0 * set.scale) - g.origin_x;
        EXPECT_NEAR(median_byte(png, set, g, stem, row_of(-1)), 127.5 - 255.0 / range_px, 1.5);
        EXPECT_NEAR(median_byte(png, set, g, stem, row_of(0)), 127.5, 1.0);
    }
}

// A bake with the quality preset at the runtime atlas's 32 px holds the
// runtime quality atlas's bytes for every glyph whose tile holds it whole.
TEST_F(BakeFields, QualityBakeAt32HoldsTheRuntimeQualityAtlasTiles)
{
    bake_set set;
    std::vector<unsigned char> png;
    ASSERT_TRUE(bake(DEJAVU_SANS, "33-126", 32.0f, 4.0f, &set, &png, true));
    font_atlas *at = font_init();
    font_options quality;
    font_options_quality(&quality);
    ASSERT_EQ(font_set_options(at, &quality), 0);
    ASSERT_EQ(font_load(at, DEJAVU_SANS), 0);
    uint32_t row = 0;
    size_t compared = 0;
    for (const bake_glyph &g : set.glyphs) {
        const font_glyph *tile = font_get_glyph_texture(at, g.codepoint);
        ASSERT_NE(tile, nullptr);
        // Tall glyphs get a smaller border, or are cut, to fit their tile.
        if (tile->w != (uint32_t)g.width || tile->h != (uint32_t)g.height)
            continue;
        const unsigned char *texels = font_texels(at, &row);
        for (int y = 0; y < g.height; y++)
            for (int x = 0; x < g.width * 3; x++)
                ASSERT_EQ(png[3 * ((g.atlas_y + (size_t)y) * set.atlas_width + g.atlas_x) + x],
                          texels[3 * ((tile->v + (size_t)y) * row + tile->u) + x])
                    << g.codepoint;
        compared++;
    }
    font_free(at);
    EXPECT_GE(compared, 60u);
}

// The bake picks the PNG encoder's row filter through the encoder's global;
// the runtime atlas's PNG, written by the same encoder in the same process,
// must not change because a bake ran.
TEST(BakePng, LeavesTheEncodersFilterSettingAsItWas)
{
    bake_set set = {};
    set.atlas_width = 2;
    set.atlas_height = 2;
    set.atlas.assign(12, 200);
    for (int setting : {-1, 1}) {
        stbi_write_force_png_filter = setting;
        EXPECT_FALSE(bake_png(set).empty());
        EXPECT_EQ(stbi_write_force_png_filter, setting);
    }
    stbi_write_force_png_filter = -1;
}

}  // namespace
