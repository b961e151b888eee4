// The glyph check for CFF fonts: a charstring interpreter that follows the
// reader's own.
#ifndef CHECK_CHARSTRING_H
#define CHECK_CHARSTRING_H

#include "font_check.h"

// True when the reader may fetch the box and outline of glyph, which must be
// below info->num_glyphs of a CFF file that font_check_file accepted.
bool check_cff_glyph(const font_check_info *info, int glyph);

#endif
