// The kern table as stb_truetype reads it for kerning: the first subtable
// only, and only when it is horizontal format 0 (a sorted array of pairs
// that the reader binary-searches by its pair count).
#ifndef CHECK_KERN_H
#define CHECK_KERN_H

#include "sfnt.h"

// True when every read the reader makes in kern, for any two glyph indices
// (stbtt_GetGlyphKernAdvance) and for the whole table
// (stbtt_GetKerningTableLength, stbtt_GetKerningTable), lies inside the
// table. A missing table (offset 0) is never read: true.
bool check_kern(const unsigned char *data, sfnt_table kern);

#endif
