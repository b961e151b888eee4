// The kerning tables: the reader's kerning calls on fonts whose kern and
// GPOS tables pass the checks, and damaged tables that leave a font loaded
// without kerning. The fixtures come from make_fixtures.py; their kerning
// table is the last table of the file, so a read past it is a read past the
// file, which the sanitizer build sees in the exact-size copies made here:
// the reader is compiled into this test, private to it, so that the
// sanitizer sees inside it, with its assertions on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#undef NDEBUG
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "check/font_check.h"
#include "font.h"
#include "temp_folder.h"

namespace {

const std::string fixtures = TESTS_DIR "/fixtures/";

std::vector<unsigned char> read_file(const std::string &path)
{
    std::string bytes = slurp(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

struct kerned_pair {
    char left, right;
    int advance;  // font units
};

struct kerning_case {
    const char *file;
    std::vector<kerned_pair> pairs;  // every other pair of the letters gives 0
};

const char letters[] = " ABC";

int listed_advance(const kerning_case &c, char left, char right)
{
    for (const kerned_pair &p : c.pairs)
        if (p.left == left && p.right == right)
            return p.advance;
    return 0;
}

// Intact tables in each format the reader reads: kern, PairPos format 1
// over Coverage format 1, PairPos format 2 over Coverage format 2 and both
// ClassDef formats (after a lookup of another type), on TrueType and CFF.
TEST(FontCheckKerning, IntactTablesKernAsWritten)
{
    const kerning_case cases[] = {
        {"kern-pairs.ttf", {{'A', 'B', -50}, {'A', 'C', -30}, {'B', 'A', 20}}},
        {"gpos-pair-glyphs.ttf", {{'A', 'B', -50}, {'A', 'C', -30}, {'B', 'A', 20}}},
        {"gpos-pair-classes.ttf", {{'A', 'B', -70}, {'A', 'C', -70}, {'B', 'A', 40}, {'B', 'B', 15}, {'B', 'C', 15}}},
        {"gpos-pair-classes.otf", {{'A', 'B', -70}, {'B', 'A', 40}, {'B', 'B', 15}}},
    };
    for (const kerning_case &c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<unsigned char> font = read_file(fixtures + c.file);
        font_check_info fc;
        ASSERT_TRUE(font_check_file(&fc, font.data(), (int32_t)font.size()));
        EXPECT_TRUE(fc.kerning_safe);
        stbtt_fontinfo stb;
        ASSERT_TRUE(stbtt_InitFont(&stb, font.data(), 0));
        for (char left : letters)
            for (char right : letters) {
                if (!left || !right)
                    continue;
                SCOPED_TRACE(std::string(1, left) + right);
                EXPECT_EQ(stbtt_GetCodepointKernAdvance(&stb, left, right), listed_advance(c, left, right));
            }
    }
    std::vector<unsigned char> font = read_file(fixtures + "kern-pairs.ttf");
    stbtt_fontinfo stb;
    ASSERT_TRUE(stbtt_InitFont(&stb, font.data(), 0));
    EXPECT_EQ(stbtt_GetKerningTableLength(&stb), 3);
}

// Each damaged table leaves the font loaded, its glyphs drawn, and kerning
// refused.
TEST(FontCheckKerning, DamagedTablesGiveNoKerningButTheFontLoads)
{
    const char *files[] = {
        "kern-pairs-past-end.ttf",        "kern-cmap12-glyph-past-16-bits.ttf", "gpos-lookup-list-past-end.ttf",
        "gpos-lookup-past-end.ttf",       "gpos-coverage-past-end.ttf",         "gpos-coverage-past-pair-sets.ttf",
        "gpos-pair-set-past-end.ttf",     "gpos-class-ranges-past-end.ttf",     "gpos-class-counts-too-large.ttf",
        "gpos-value-formats-overrun.ttf", "kern-past-end-beside-gpos.ttf",
    };
    for (const char *file : files) {
        SCOPED_TRACE(file);
        std::vector<unsigned char> font = read_file(fixtures + file);
        font_check_info fc;
        ASSERT_TRUE(font_check_file(&fc, font.data(), (int32_t)font.size()));
        EXPECT_FALSE(fc.kerning_safe);
        EXPECT_TRUE(font_check_glyph(&fc, 1));

        font_atlas *at = font_init();
        ASSERT_EQ(font_load(at, (fixtures + file).c_str()), 0);
        const font_glyph *a = font_get_glyph_texture(at, 'A');
        ASSERT_NE(a, nullptr);
        EXPECT_GT(a->w, 0u);
        font_free(at);
    }
}

// The installed fonts keep their kerning, and it is there to read: DejaVu
// kerns "AV" and "To" through GPOS, as FreeSans and FreeSerif do.
TEST(FontCheckKerning, InstalledFontsKeepTheirKerning)
{
    const char *fonts[] = {DEJAVU_SANS, DEJAVU_MONO, DEJAVU_SERIF, FREESANS_OTF, FREESERIF_OTF};
    for (const char *path : fonts) {
        SCOPED_TRACE(path);
        std::vector<unsigned char> font = read_file(path);
        font_check_info fc;
        ASSERT_TRUE(font_check_file(&fc, font.data(), (int32_t)font.size()));
        EXPECT_TRUE(fc.kerning_safe);
        stbtt_fontinfo stb;
        ASSERT_TRUE(stbtt_InitFont(&stb, font.data(), 0));
        int kerned = 0;
        for (int left = 0x20; left <= 0x7E; left++)
            for (int right = 0x20; right <= 0x7E; right++)
                kerned += stbtt_GetCodepointKernAdvance(&stb, left, right) != 0;
        if (path != std::string(DEJAVU_MONO)) {
            EXPECT_LT(stbtt_GetCodepointKernAdvance(&stb, 'A', 'V'), 0);
            EXPECT_LT(stbtt_GetCodepointKernAdvance(&stb, 'T', 'o'), 0);
            EXPECT_GT(kerned, 100);
        }
    }
}

// Where the table with this tag lies in a font file.
bool table_span(const std::vector<unsigned char> &font, const char *tag, size_t *off, size_t *len)
{
    auto u32 = [&](size_t at) {
        return (size_t)font[at] << 24 | (size_t)font[at + 1] << 16 | (size_t)font[at + 2] << 8 | font[at + 3];
    };
    size_t n = (size_t)font[4] << 8 | font[5];
    for (size_t i = 0; i < n; i++) {
        const unsigned char *rec = font.data() + 12 + 16 * i;
        if (std::string((const char *)rec, 4) == tag) {
            *off = u32(12 + 16 * i + 8);
            *len = u32(12 + 16 * i + 12);
            return true;
        }
    }
    return false;
}

// The font with its table tag copied to the end of the file and the
// directory pointing there, so that past the table is past the file.
std::vector<unsigned char> table_moved_to_end(std::vector<unsigned char> font, const char *tag)
{
    size_t off = 0, len = 0;
    if (!table_span(font, tag, &off, &len))
        return {};
    size_t n = (size_t)font[4] << 8 | font[5], moved = font.size();
    std::vector<unsigned char> table(font.begin() + off, font.begin() + off + len);
    font.insert(font.end(), table.begin(), table.end());
    for (size_t i = 0; i < n; i++) {
        unsigned char *rec = font.data() + 12 + 16 * i;
        if (std::string((const char *)rec, 4) == tag)
            for (int b = 0; b < 4; b++)
                rec[8 + b] = (unsigned char)(moved >> (24 - 8 * b));
    }
    return font;
}

// Every byte of each intact kerning table set to other values, one at a
// time: whenever the checks still allow kerning, every kerning call of the
// reader on a few glyphs, the largest index among them, stays inside the
// copy, which is exactly as long as the file and ends with the table. Both
// answers must occur. In the installed fonts' large tables, past their first
// kilobyte (headers, lookup lists, the first subtables), every 13th byte.
TEST(FontCheckKerning, EveryChangedByteIsRefusedOrReadInside)
{
    const struct {
        std::string file;
        const char *tag;
    } tables[] = {{fixtures + "kern-pairs.ttf", "kern"},      {fixtures + "gpos-pair-glyphs.ttf", "GPOS"},
                  {fixtures + "gpos-pair-classes.ttf", "GPOS"}, {DEJAVU_SANS, "GPOS"},
                  {DEJAVU_SANS, "kern"},                        {FREESANS_OTF, "GPOS"}};
    for (const auto &t : tables) {
        SCOPED_TRACE(t.file + " " + t.tag);
        std::vector<unsigned char> font = table_moved_to_end(read_file(t.file), t.tag);
        size_t off = 0, len = 0;
        ASSERT_TRUE(table_span(font, t.tag, &off, &len));
        ASSERT_EQ(off + len, font.size());
        stbtt_fontinfo intact;
        ASSERT_TRUE(stbtt_InitFont(&intact, font.data(), 0));
        std::vector<int> glyphs = {0, 1, 2, 3, 4, 0xFFFF};
        for (char c : std::string("AVTo"))
            glyphs.push_back(stbtt_FindGlyphIndex(&intact, c));
        int refused = 0, allowed = 0;
        for (size_t at = off; at < off + len; at += at - off < 1024 ? 1 : 13) {
            const unsigned char was = font[at];
            const unsigned char values[] = {0x00, 0xFF, (unsigned char)(was ^ 0x80), (unsigned char)(was + 1)};
            for (unsigned char v : values) {
                font[at] = v;
                font_check_info fc;
                ASSERT_TRUE(font_check_file(&fc, font.data(), (int32_t)font.size()));
                if (!fc.kerning_safe) {
                    refused++;
                    continue;
                }
                allowed++;
                stbtt_fontinfo stb;
                ASSERT_TRUE(stbtt_InitFont(&stb, font.data(), 0));
                volatile int sum = 0;
                for (int left : glyphs)
                    for (int right : glyphs)
                        sum = sum + stbtt_GetGlyphKernAdvance(&stb, left, right);
                stbtt_kerningentry entries[4];
                sum = sum + stbtt_GetKerningTableLength(&stb) + stbtt_GetKerningTable(&stb, entries, 4);
            }
            font[at] = was;
        }
        EXPECT_GT(refused, 0);
        EXPECT_GT(allowed, 0);
    }
}

}  // namespace
