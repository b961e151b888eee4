// GPOS as stb_truetype reads it for kerning: version 1.0 only, every lookup
// of the lookup list (its type and subtable count are read whatever the
// type), and in pair adjustment lookups (type 2) every subtable's Coverage
// (formats 1 and 2), then PairPos format 1 (pair sets searched by the second
// glyph) or format 2 (two ClassDefs, formats 1 and 2, and the class matrix).
// The reader follows every offset without a length; it handles only the
// value formats 4 (x advance) and 0, and returns 0 for the others.
#ifndef CHECK_GPOS_H
#define CHECK_GPOS_H

#include "sfnt.h"

// True when every read the reader makes in GPOS for any two glyph indices
// (stbtt_GetGlyphKernAdvance) lies inside the table, and its work per call
// is bounded. Stricter than the reader where a font is damaged anyway:
// records are checked at the size their value formats give, and a PairPos
// format 1's Coverage must give no index past its pair sets. A missing
// table (offset 0) is never read: true.
bool check_gpos(const unsigned char *data, sfnt_table gpos);

#endif
