/*
 * Asks the reader about every ordered pair, split among threads by first glyph, then joins the
 * lists in glyph order, so thread timing cannot change the result.
 */
#include "bake_kerning.h"

#include "parallel.h"

std::vector<bake_kerning_pair> bake_kerning(const bake_font &font, const std::vector<bake_glyph> &glyphs,
                                            unsigned threads)
{
    if (!font.check.kerning_safe)
        return {};
    // One list per first glyph lets threads append without a lock.
    std::vector<std::vector<bake_kerning_pair>> by_first(glyphs.size());
    bake_parallel_for(glyphs.size(), threads, 1, nullptr, [&](size_t i) {
        // Order matters and a glyph also meets itself: 3 glyphs cost 9 lookups.
        for (const bake_glyph &second : glyphs) {
            int amount = stbtt_GetGlyphKernAdvance(&font.stb, glyphs[i].index, second.index);
            if (amount != 0)
                by_first[i].push_back(bake_kerning_pair{glyphs[i].codepoint, second.codepoint, amount});
        }
    });
    std::vector<bake_kerning_pair> pairs;
    for (const auto &list : by_first)
        pairs.insert(pairs.end(), list.begin(), list.end());
    return pairs;
}
