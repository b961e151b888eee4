// Metrics, kerning and the shader contract against stb_truetype's own
// answers and against the texel conversion.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include <stb_truetype.h>

#include "draw/draw_private.h"
#include "font.h"
#include "temp_folder.h"
#include "texel.h"

namespace {

const float heights[] = {8.0f, 14.0f, 32.0f, 48.0f, 200.0f, 400.0f, 10000.0f};

// An atlas loaded with path, and stb_truetype's own reader over a copy of
// the same file, for the expected answers.
struct loaded_font {
    font_atlas *atlas = nullptr;
    std::string bytes;
    stbtt_fontinfo stb{};

    explicit loaded_font(const char *path)
    {
        bytes = slurp(path);
        atlas = font_init();
        EXPECT_EQ(font_load(atlas, path), 0) << path;
        EXPECT_TRUE(stbtt_InitFont(&stb, (const unsigned char *)bytes.data(), 0)) << path;
    }
    ~loaded_font() { font_free(atlas); }
};

struct font_case {
    const char *path;
    float units_per_em;
};

class EachFont : public testing::TestWithParam<font_case> {};

TEST_P(EachFont, MetricsEqualTheReaders)
{
    loaded_font f(GetParam().path);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&f.stb, &ascent, &descent, &gap);
    for (float h : heights) {
        SCOPED_TRACE(h);
        float scale = stbtt_ScaleForPixelHeight(&f.stb, h);
        font_metrics m;
        ASSERT_EQ(font_get_metrics(f.atlas, h, &m), 0);
        EXPECT_EQ(m.scale, scale);
        EXPECT_EQ(m.ascent, (float)ascent * scale);
        EXPECT_EQ(m.descent, (float)descent * scale);
        EXPECT_EQ(m.line_gap, (float)gap * scale);
        EXPECT_EQ(m.line_height, (float)(ascent - descent + gap) * scale);
        EXPECT_NEAR(m.ascent - m.descent, h, h * 1e-6f);
        EXPECT_EQ(m.units_per_em, GetParam().units_per_em);
    }
}

// Every ordered pair of printable ASCII characters, at the atlas size and at
// 200 px, against the reader's answer in font units.
TEST_P(EachFont, KerningEqualsTheReaderOnPrintablePairs)
{
    loaded_font f(GetParam().path);
    if (!draw_kerning_readable(f.atlas))
        GTEST_SKIP() << "the font checks do not yet clear this font's kerning tables";
    int kerned = 0;
    for (float h : {32.0f, 200.0f}) {
        float scale = stbtt_ScaleForPixelHeight(&f.stb, h);
        for (int a = 32; a < 127; a++)
            for (int b = 32; b < 127; b++) {
                int units = stbtt_GetCodepointKernAdvance(&f.stb, a, b);
                ASSERT_EQ(font_kerning(f.atlas, a, b, h), (float)units * scale)
                    << (char)a << (char)b << " at " << h;
                kerned += units != 0;
            }
    }
    EXPECT_GT(kerned, 100) << "both fonts kern many ASCII pairs";
}

TEST_P(EachFont, HasGlyphTellsMappedFromNotdef)
{
    loaded_font f(GetParam().path);
    const struct {
        unsigned int code;
        int has;
    } cases[] = {{'A', 1}, {' ', 1}, {'~', 1}, {0xE000, 0}, {0x10FFFF, 0}, {0xFFFFFFFFu, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(font_has_glyph(f.atlas, c.code), c.has) << c.code;
}

// The contract predicts the stored byte of a texel from its distance to the
// outline: byte = 255 * (edge_value + distance / range_texels), truncated and
// clamped. Field values are 0.5 + distance / range in generator units (font
// units / 64), the range being 2/32 of them.
TEST_P(EachFont, ShaderParamsPredictTheStoredBytes)
{
    loaded_font f(GetParam().path);
    font_shader_params p;
    ASSERT_EQ(font_get_shader_params(f.atlas, &p), 0);
    EXPECT_EQ(p.texels_width, 8192u);
    EXPECT_EQ(p.texels_height, 64u);
    EXPECT_EQ(p.tile_size, 32u);
    EXPECT_EQ(p.border, 4u);
    EXPECT_EQ(p.atlas_text_height, 32.0f);
    EXPECT_EQ(p.units_to_texels, stbtt_ScaleForPixelHeight(&f.stb, 32.0f));
    EXPECT_NEAR(p.range_units, 89.6f, 1e-3f);
    // 1.20 texels for DejaVu Sans (2048 units, ascent - descent 2384), 2.61
    // for FreeSans (1000 units, 1100).
    EXPECT_NEAR(p.range_texels, 89.6f * p.units_to_texels, 1e-4f);
    EXPECT_NEAR(p.edge_value * 255.0f, 133.19f, 0.01f);
    EXPECT_NEAR((1.0f - p.edge_value) * p.min_screen_range, 0.5f, 1e-6f);

    texel_ramp k = texel_ramp_for_tile(32.0f);
    const float generator_range = 2.0f / 32.0f, units_per_generator_unit = 64.0f;
    for (float d = -1.5f; d <= 1.5f; d += 1.0f / 64.0f) {  // texels from the outline
        float field = 0.5f + d / p.units_to_texels / units_per_generator_unit / generator_range;
        float predicted = 255.0f * fminf(fmaxf(p.edge_value + d / p.range_texels, 0.0f), 1.0f);
        EXPECT_NEAR((float)texel_byte(field, &k), floorf(predicted), 1.0f) << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, EachFont,
                         testing::Values(font_case{DEJAVU_SANS, 2048.0f}, font_case{FREESANS_OTF, 1000.0f}));

TEST(DrawingCalls, RefuseBadArguments)
{
    loaded_font f(DEJAVU_SANS);
    font_metrics m;
    font_shader_params p;
    const float bad_heights[] = {0.0f, -0.0f, -1.0f, NAN, INFINITY, -INFINITY, 10000.5f, 1e30f};
    for (float h : bad_heights) {
        SCOPED_TRACE(h);
        EXPECT_EQ(font_get_metrics(f.atlas, h, &m), -1);
        EXPECT_EQ(font_kerning(f.atlas, 'A', 'V', h), 0.0f);
    }
    EXPECT_EQ(font_get_metrics(nullptr, 32.0f, &m), -1);
    EXPECT_EQ(font_get_metrics(f.atlas, 32.0f, nullptr), -1);
    EXPECT_EQ(font_get_shader_params(nullptr, &p), -1);
    EXPECT_EQ(font_get_shader_params(f.atlas, nullptr), -1);
    EXPECT_EQ(font_has_glyph(nullptr, 'A'), 0);
    EXPECT_EQ(font_kerning(nullptr, 'A', 'V', 32.0f), 0.0f);
}

}  // namespace

namespace {

// Every drawing call on an atlas never loaded, and on one whose load was
// refused, gives its empty answer.
TEST(DrawingCalls, EmptyAnswersBeforeALoad)
{
    font_atlas *never = font_init();
    font_atlas *refused = font_init();
    ASSERT_NE(font_load(refused, TESTS_DIR "/fixtures/not-a-font.ttf"), 0);
    for (font_atlas *at : {never, refused}) {
        font_metrics m;
        font_shader_params p;
        font_quad q[2];
        font_text_box box;
        font_tile_rect r[2];
        unsigned char pixels[16] = {0};
        EXPECT_EQ(font_get_metrics(at, 32.0f, &m), -1);
        EXPECT_EQ(font_has_glyph(at, 'A'), 0);
        EXPECT_EQ(font_kerning(at, 'A', 'V', 32.0f), 0.0f);
        EXPECT_EQ(font_get_shader_params(at, &p), -1);
        EXPECT_EQ(font_layout(at, "AV", 2, 32, 0, 0, nullptr, q, 2, &box), FONT_LAYOUT_BAD_ARGUMENT);
        EXPECT_EQ(font_measure(at, "AV", 2, 32, nullptr, &box), FONT_LAYOUT_BAD_ARGUMENT);
        EXPECT_EQ(font_draw_quads(at, nullptr, 0, pixels, 4, 4, 4), -1);
        EXPECT_EQ(font_take_changed_tiles(at, r, 2), 0u);
    }
    font_free(never);
    font_free(refused);
}

}  // namespace
