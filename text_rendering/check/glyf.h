// The TrueType glyph check: one glyph's outline data in glyf, its components
// and theirs, followed the way stbtt_GetGlyphBox and stbtt_GetGlyphShape
// follow them.
#ifndef CHECK_GLYF_H
#define CHECK_GLYF_H

#include "font_check.h"

// True when the reader may fetch the box and outline of glyph, which must be
// below info->num_glyphs of a TrueType file that font_check_file accepted.
bool check_glyf_glyph(const font_check_info *info, int glyph);

#endif
