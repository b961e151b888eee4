#include <gtest/gtest.h>

#include <glob.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <stb_truetype.h>

#include "check/font_check.h"
#include "util.h"

namespace {

const char *const font_dirs[] = {"/usr/share/fonts/truetype/dejavu/*.ttf",
                                 "/usr/share/fonts/opentype/freefont/*.otf"};

std::vector<std::string> installed_fonts()
{
    std::vector<std::string> paths;
    for (const char *pattern : font_dirs) {
        glob_t g;
        if (glob(pattern, 0, NULL, &g) == 0)
            paths.insert(paths.end(), g.gl_pathv, g.gl_pathv + g.gl_pathc);
        globfree(&g);
    }
    return paths;
}

std::vector<unsigned char> read_all(const std::string &path)
{
    unsigned char *buf;
    int len;
    dump_file(path.c_str(), &buf, &len);
    std::vector<unsigned char> v(buf, buf + len);
    efree(buf);
    return v;
}

// What the module asks of the reader for one glyph.
void read_glyph(const stbtt_fontinfo *stb, int glyph)
{
    int x0, y0, x1, y1, advance, bearing;
    stbtt_GetGlyphBox(stb, glyph, &x0, &y0, &x1, &y1);
    stbtt_GetGlyphHMetrics(stb, glyph, &advance, &bearing);
    stbtt_vertex *v = NULL;
    stbtt_GetGlyphShape(stb, glyph, &v);
    stbtt_FreeShape(stb, v);
}

// Every font of the Debian packages, every glyph of it, is accepted, and the
// checks never write: the file is mapped read-only.
TEST(FontCheck, AcceptsEveryInstalledFontAndGlyph)
{
    std::vector<std::string> fonts = installed_fonts();
    ASSERT_GE(fonts.size(), 18u);  // six of fonts-dejavu-core, twelve of fonts-freefont-otf
    for (const std::string &path : fonts) {
        SCOPED_TRACE(path);
        const unsigned char *file;
        int size;
        map_file(&file, &size, path.c_str());
        font_check_info fc;
        ASSERT_TRUE(font_check_file(&fc, file, size));
        ASSERT_GT(fc.num_glyphs, 1000u);
        EXPECT_TRUE(fc.kerning_safe);
        stbtt_fontinfo stb;
        ASSERT_TRUE(stbtt_InitFont(&stb, file, 0));
        int refused = 0;
        for (int g = 0; g < (int)fc.num_glyphs; g++) {
            if (font_check_glyph(&fc, g))
                read_glyph(&stb, g);
            else
                refused++;
        }
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(font_check_glyph(&fc, -1), 0);
        EXPECT_EQ(font_check_glyph(&fc, (int)fc.num_glyphs), 0);
    }
}

// Where the last table of a font file ends, from its table directory.
size_t tables_end(const std::vector<unsigned char> &font)
{
    auto u32 = [&](size_t at) {
        return (size_t)font[at] << 24 | (size_t)font[at + 1] << 16 | (size_t)font[at + 2] << 8 | font[at + 3];
    };
    size_t n = (size_t)font[4] << 8 | font[5], end = 0;
    for (size_t i = 0; i < n; i++)
        end = std::max(end, u32(12 + 16 * i + 8) + u32(12 + 16 * i + 12));
    return end;
}

// A font cut short is refused exactly when the cut takes a table with it
// (what is cut after the last table is padding), and when it is accepted
// everything the reader reads lies inside what is left: the copy is exactly
// as long as the cut, so the sanitizer build sees a read past it.
void check_truncations(const std::vector<unsigned char> &font, size_t step)
{
    size_t whole = tables_end(font);
    for (size_t len = 0; len < font.size(); len += step) {
        SCOPED_TRACE(len);
        unsigned char *cut = (unsigned char *)emalloc(len ? len : 1);
        memcpy(cut, font.data(), len);
        font_check_info fc;
        bool accepted = font_check_file(&fc, cut, (int32_t)len);
        EXPECT_EQ(accepted, len >= whole);
        stbtt_fontinfo stb;
        if (accepted && stbtt_InitFont(&stb, cut, 0)) {
            for (int code = 0; code < 0x250; code++) {
                int g = stbtt_FindGlyphIndex(&stb, code);
                if (font_check_glyph(&fc, g))
                    read_glyph(&stb, g);
            }
        }
        efree(cut);
    }
}

TEST(FontCheck, RefusesTruncatedFonts)
{
    check_truncations(read_all(TESTS_DIR "/fixtures/tiny.ttf"), 1);
    check_truncations(read_all(TESTS_DIR "/fixtures/tiny.otf"), 1);
    check_truncations(read_all(TESTS_DIR "/fixtures/tiny-cid.otf"), 1);
    check_truncations(read_all(DEJAVU_SANS), 7919);
    check_truncations(read_all(FREESANS_OTF), 7919);
}

TEST(FontCheck, RefusesNullAndNegativeSizes)
{
    font_check_info fc;
    static const unsigned char zeros[64] = {0};
    EXPECT_FALSE(font_check_file(&fc, NULL, 100));
    EXPECT_FALSE(font_check_file(&fc, zeros, -1));
    EXPECT_FALSE(font_check_file(&fc, zeros, sizeof zeros));
}

}  // namespace
