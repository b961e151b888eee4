// Kerning pairs among the baked glyphs, as the font reader reads them: GPOS
// pair adjustments when the font has a GPOS table, else its kern table.
// The reader trusts every offset of those tables, so pairs are read only
// when the module's checks found the tables safe (kerning_safe); otherwise
// the list is empty and the bake goes on.
#ifndef BAKE_KERNING_H
#define BAKE_KERNING_H

#include <vector>

#include "bake.h"
#include "bake_font.h"

// Every ordered pair of glyphs with a non-zero adjustment, by first then
// second code point, on `threads` threads (at least 1). Every pair is asked
// of the reader, so the cost grows with the square of the glyph count: about
// 0.26 us a pair among DejaVu Sans's Latin glyphs, less where the first
// glyph is in no pair table.
std::vector<bake_kerning_pair> bake_kerning(const bake_font &font, const std::vector<bake_glyph> &glyphs,
                                            unsigned threads);

#endif
