// The GL path against the CPU drawing: the same quads through the
// reference shaders on Mesa's software rasteriser and through
// font_draw_quads, compared per pixel; and uploads of only the changed
// tiles against uploads of the whole buffer.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font.h"
#include "gl_text.h"

namespace {

struct difference {
    double mean = 0;
    int max = 0;
    size_t pixels_over_8 = 0;
};

difference compare(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    difference d;
    for (size_t i = 0; i < a.size(); i++) {
        int e = abs((int)a[i] - (int)b[i]);
        d.mean += e;
        d.max = std::max(d.max, e);
        d.pixels_over_8 += e > 8;
    }
    d.mean /= (double)a.size();
    return d;
}

// A context for the whole test, or a skip where the machine has no EGL
// display at all; any later failure is a fault.
class Gl : public testing::Test {
protected:
    gl_text *gl = nullptr;
    font_atlas *atlas = nullptr;
    int width = 0, height = 0;

    void open(int w, int h, const char *font)
    {
        width = w;
        height = h;
        gl_text_error error;
        gl = gl_text_create(w, h, &error);
        if (!gl && error.kind == gl_text_no_display)
            GTEST_SKIP() << "no EGL display can be created here: " << error.what;
        ASSERT_NE(gl, nullptr) << error.what;
        atlas = font_init();
        ASSERT_EQ(font_load(atlas, font), 0);
    }
    void TearDown() override
    {
        gl_text_destroy(gl);
        if (atlas)
            font_free(atlas);
    }

    std::vector<font_quad> lay_out(const std::string &text, float h, float x, float y)
    {
        std::vector<font_quad> quads(text.size());
        font_text_box box;
        EXPECT_EQ(font_layout(atlas, text.data(), text.size(), h, x, y, nullptr, quads.data(), quads.size(), &box),
                  0);
        quads.resize(box.quads);
        return quads;
    }

    std::vector<unsigned char> draw_cpu(const std::vector<font_quad> &quads)
    {
        std::vector<unsigned char> image((size_t)width * height, 0);
        EXPECT_EQ(font_draw_quads(atlas, quads.data(), quads.size(), image.data(), width, height, width), 0);
        return image;
    }

    std::vector<unsigned char> draw_gl(const std::vector<font_quad> &quads)
    {
        std::vector<unsigned char> image;
        EXPECT_TRUE(gl_text_draw(gl, atlas, quads.data(), quads.size(), &image));
        return image;
    }
};

struct paragraph {
    float height;
    const char *text;
};

const paragraph paragraphs[] = {
    {8.0f, "AVA WAVE Tot, Hamburgefonstiv 0123.\nThe quick brown fox jumps over the lazy dog!"},
    {14.0f, "AVA WAVE Tot, Hamburgefonstiv 0123.\nThe quick brown fox jumps over the lazy dog!"},
    {48.0f, "AVA WAVE Tot\nHamburgefonstiv"},
    {200.0f, "AVo\ng&"},
    {400.0f, "Wg"},
};

class GlAgainstCpu : public Gl, public testing::WithParamInterface<const char *> {};

// The rasteriser filters the 8-bit texture in fixed point and rounds the
// filtered channels to 8 bits, so its median may differ from the exact one
// by up to about 1.5 byte steps; at a screen range of R pixels that moves
// the coverage by 1.5 R levels, plus one for the rounding of the blend.
// Measured on llvmpipe (Mesa 22.3), DejaVu Sans / FreeSans: mean 0.0002 /
// 0.0003 levels at 8 px, 0.020 / 0.039 at 400 px; max 1 / 1 at 8 px and
// 19 / 36 at 400 px, where R is 15.0 / 32.6: 1.27 / 1.10 levels per pixel
// of range. A shift of half a texel would cost tens of levels at every
// size and a mean far above 0.1.
TEST_P(GlAgainstCpu, SameTextSamePixels)
{
    open(1100, 900, GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    printf("renderer: %s\n", gl_text_renderer(gl).c_str());
    for (const paragraph &p : paragraphs) {
        SCOPED_TRACE(p.height);
        std::vector<font_quad> quads = lay_out(p.text, p.height, 10.25f, 10.5f + p.height);
        ASSERT_FALSE(quads.empty());
        ASSERT_TRUE(gl_text_upload_atlas(gl, atlas));
        std::vector<unsigned char> cpu = draw_cpu(quads), gpu = draw_gl(quads);
        size_t lit = 0;
        for (unsigned char v : cpu)
            lit += v > 127;
        EXPECT_GT(lit, (size_t)(p.height * p.height / 4)) << "text is drawn";
        difference d = compare(cpu, gpu);
        printf("%s at %g px: mean difference %.4f, max %d, pixels off by more than 8: %zu (%zu lit)\n",
               strrchr(GetParam(), '/') + 1, p.height, d.mean, d.max, d.pixels_over_8, lit);
        font_shader_params sp;
        ASSERT_EQ(font_get_shader_params(atlas, &sp), 0);
        float range = std::max(sp.range_texels * p.height / sp.atlas_text_height, sp.min_screen_range);
        EXPECT_LT(d.mean, 0.1);
        EXPECT_LE(d.max, 1.5f * range + 1.0f) << "screen range " << range;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, GlAgainstCpu, testing::Values(DEJAVU_SANS, FREESANS_OTF));

// After a whole upload, new glyphs need only their tiles sent: the drawing
// equals the one after a second whole upload, and differs without them.
TEST_F(Gl, ChangedTilesUploadLikeTheWholeBuffer)
{
    open(700, 200, DEJAVU_SANS);
    if (IsSkipped() || HasFatalFailure())
        return;
    lay_out("Hamburgefonstiv", 48.0f, 10, 60);
    ASSERT_TRUE(gl_text_upload_atlas(gl, atlas));
    font_tile_rect rects[16];
    font_take_changed_tiles(atlas, rects, 16);

    std::vector<font_quad> quads = lay_out("AVA WAVE Tot", 48.0f, 10, 150);  // A, V, W, E, T new
    size_t changed = font_take_changed_tiles(atlas, rects, 16);
    ASSERT_EQ(changed, 5u);
    std::vector<unsigned char> stale = draw_gl(quads);
    ASSERT_TRUE(gl_text_upload_tiles(gl, atlas, rects, changed));
    std::vector<unsigned char> partial = draw_gl(quads);
    ASSERT_TRUE(gl_text_upload_atlas(gl, atlas));
    std::vector<unsigned char> whole = draw_gl(quads);
    EXPECT_EQ(partial, whole);
    EXPECT_NE(stale, whole) << "the new glyphs' tiles were not yet on the texture";
    EXPECT_EQ(font_take_changed_tiles(atlas, rects, 16), 0u);
}

}  // namespace
