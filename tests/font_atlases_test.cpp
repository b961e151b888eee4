// Several atlases at once: each holds its own glyphs and texels, outlives
// the others, and works on a thread of its own while others work on theirs
// (scripts/test runs this under ThreadSanitizer as well).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "atlas_tiles.h"
#include "font.h"
#include "font_private.h"

namespace {

typedef std::map<unsigned int, std::vector<unsigned char>> tiles_by_code;

const char first_text[] = "ciao mamma";
const char later_text[] = "Hamburgefonstiv|";

// What a lone atlas of font makes of the code points of text.
tiles_by_code lone_tiles(const char *font, const std::string &text)
{
    tiles_by_code tiles;
    font_atlas *at = font_init();
    EXPECT_EQ(font_load(at, font), 0);
    for (unsigned char c : text)
        if (const font_glyph *g = font_get_glyph_texture(at, c))
            tiles[c] = glyph_tile(at, g);
    font_free(at);
    return tiles;
}

// Requests text from at and checks every tile against the lone atlas's.
void expect_own_tiles(font_atlas *at, const std::string &text, const tiles_by_code &expected, const char *which)
{
    for (unsigned char c : text) {
        const font_glyph *g = font_get_glyph_texture(at, c);
        ASSERT_NE(g, nullptr) << which << " " << c;
        EXPECT_EQ(g->codepoint, c);
        EXPECT_EQ(glyph_tile(at, g), expected.at(c)) << which << " " << c;
    }
}

// Two atlases of different fonts loaded at once, requested in turn, then
// either one freed: each answers from its own cache and buffer throughout.
TEST(Atlases, TwoFontsHoldTheirOwnGlyphsAndOutliveEachOther)
{
    const std::string all = std::string(first_text) + later_text;
    const tiles_by_code mono = lone_tiles(DEJAVU_MONO, all);
    const tiles_by_code sans = lone_tiles(FREESANS_OTF, all);
    ASSERT_NE(mono.at('a'), sans.at('a'));  // the fonts differ where it is looked at

    for (bool free_mono_first : {true, false}) {
        SCOPED_TRACE(free_mono_first ? "mono freed first" : "sans freed first");
        font_atlas *a = font_init();
        font_atlas *b = font_init();
        ASSERT_EQ(font_load(a, DEJAVU_MONO), 0);
        ASSERT_EQ(font_load_file(b, FREESANS_OTF), FONT_OK);
        uint32_t width;
        EXPECT_NE(font_texels(a, &width), font_texels(b, &width));
        for (unsigned char c : std::string(first_text)) {
            expect_own_tiles(a, std::string(1, (char)c), mono, "mono");
            expect_own_tiles(b, std::string(1, (char)c), sans, "sans");
        }
        const font_glyph *held_a = font_get_glyph_texture(a, 'c');
        const font_glyph *held_b = font_get_glyph_texture(b, 'c');
        EXPECT_NE(held_a, held_b);

        font_atlas *gone = free_mono_first ? a : b;
        font_atlas *left = free_mono_first ? b : a;
        const font_glyph *held = free_mono_first ? held_b : held_a;
        EXPECT_EQ(font_free(gone), 0);
        EXPECT_EQ(font_get_glyph_texture(left, 'c'), held);  // still a hit
        expect_own_tiles(left, all, free_mono_first ? sans : mono, "the one left");
        EXPECT_EQ(font_free(left), 0);
    }
}

// Atlases on threads of their own at once, each requesting one by one and
// warming up on threads of its own, give what lone atlases give.
TEST(Atlases, DifferentAtlasesOnDifferentThreadsAtOnce)
{
    const char *fonts[] = {DEJAVU_MONO, FREESANS_OTF};
    const std::string all = std::string(first_text) + later_text;
    const tiles_by_code expected[] = {lone_tiles(fonts[0], all), lone_tiles(fonts[1], all)};
    const std::vector<unsigned int> warm(later_text, later_text + sizeof later_text - 1);

    const int atlases = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < atlases; t++)
        threads.emplace_back([&, t] {
            font_atlas *at = font_init();
            if (font_load_file(at, fonts[t % 2]) != FONT_OK) {
                ADD_FAILURE() << "load on thread " << t;
                font_free(at);
                return;
            }
            expect_own_tiles(at, first_text, expected[t % 2], fonts[t % 2]);
            std::vector<const font_glyph *> records(warm.size());
            font_warm_up(at, warm.data(), warm.size(), 2, records.data());
            for (size_t i = 0; i < warm.size(); i++)
                EXPECT_EQ(records[i], font_get_glyph_texture(at, warm[i]));
            expect_own_tiles(at, all, expected[t % 2], fonts[t % 2]);
            font_free(at);
        });
    for (std::thread &t : threads)
        t.join();
}

// Each code point goes to the first atlas in the list whose font maps it.
TEST(Atlases, FallbackPicksTheFirstFontThatMapsTheCodePoint)
{
    font_atlas *mono = font_init(), *sans = font_init(), *unloaded = font_init();
    ASSERT_EQ(font_load(mono, DEJAVU_MONO), 0);
    ASSERT_EQ(font_load(sans, FREESANS_OTF), 0);
    // U+01C4 (DŽ) is in FreeSans only, U+01BC in DejaVu Sans Mono only.
    ASSERT_EQ(stbtt_FindGlyphIndex(&mono->priv.stb, 0x1C4), 0);
    ASSERT_NE(stbtt_FindGlyphIndex(&sans->priv.stb, 0x1C4), 0);
    ASSERT_NE(stbtt_FindGlyphIndex(&mono->priv.stb, 0x1BC), 0);
    ASSERT_EQ(stbtt_FindGlyphIndex(&sans->priv.stb, 0x1BC), 0);
    const font_atlas *list[] = {NULL, unloaded, mono, sans};
    const struct {
        unsigned int code;
        size_t from;  // in list
    } cases[] = {
        {'a', 2}, {0x1BC, 2}, {0x1C4, 3}, {0x10FFFD, 4}, {0xFFFFFFFFu, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(font_fallback_atlas(list, 4, c.code), c.from) << std::hex << c.code;
    const font_atlas *sans_first[] = {sans, mono};
    EXPECT_EQ(font_fallback_atlas(sans_first, 2, 'a'), 0u);
    EXPECT_EQ(font_fallback_atlas(sans_first, 2, 0x1BC), 1u);
    EXPECT_EQ(font_fallback_atlas(list, 0, 'a'), 0u);
    EXPECT_EQ(font_fallback_atlas(NULL, 3, 'a'), 3u);
    font_free(mono);
    font_free(sans);
    font_free(unloaded);
}

}  // namespace
