/*
 * Builds the code point lists for the warm-up measurements and pairs each with its font. A list is
 * made on the first request for its id and kept in static storage, so later calls return the same
 * pointer without reading the font again. A list that cannot be filled ends the program, so
 * callers need no error check.
 */
#include "capacity_sets.h"

#include <err.h>

#include <set>

#include "font.h"
#include "font_private.h"

namespace {

const unsigned int printable_first = 33, printable_last = 126;
const size_t distinct_glyphs = 256;
const struct {
    unsigned int first, last;
} sans_blocks[] = {{0xA1, 0xFF}, {0x100, 0x17F}, {0x370, 0x3FF}};

const char *const set_names[code_set_count] = {"ascii_DejaVuSansMono", "256_DejaVuSans"};

std::vector<unsigned int> printable_ascii(void)
{
    std::vector<unsigned int> codes;
    for (unsigned int c = printable_first; c <= printable_last; c++)
        codes.push_back(c);
    return codes;
}

std::vector<unsigned int> distinct_of(const char *path)
{
    font_atlas *at = font_init();
    if (font_load(at, path) != 0)
        errx(1, "%s is not a font the atlas reads", path);
    std::vector<unsigned int> codes;
    std::set<int> seen;
    // The size test ends only the inner loop; once 256 codes are kept, the remaining blocks stop
    // at their first test. The first two blocks hold 95 + 128 = 223 candidates, so the third is
    // always needed.
    for (const auto &block : sans_blocks)
        for (unsigned int c = block.first; c <= block.last && codes.size() < distinct_glyphs; c++) {
            int idx = stbtt_FindGlyphIndex(&at->priv.stb, (int)c);
            // Index 0 means the font has no glyph for the code; insert reports false in second for
            // a glyph already seen.
            if (idx != 0 && seen.insert(idx).second)
                codes.push_back(c);
        }
    font_free(at);
    if (codes.size() < distinct_glyphs)
        errx(1, "%s maps only %zu of the code points asked", path, codes.size());
    return codes;
}

}  // namespace

const char *code_set_name(int id)
{
    return set_names[id];
}

const code_set *code_set_get(int id)
{
    static code_set sets[code_set_count];
    static bool built[code_set_count];
    if (!built[id]) {
        sets[id].name = set_names[id];
        sets[id].path = id == code_set_ascii_mono ? DEJAVU_MONO : DEJAVU_SANS;
        sets[id].codes = id == code_set_ascii_mono ? printable_ascii() : distinct_of(DEJAVU_SANS);
        built[id] = true;
    }
    return &sets[id];
}
