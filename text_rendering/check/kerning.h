// Whether the reader may read kerning: the answer kept as kerning_safe in
// font_check_info (font_check.h).
#ifndef CHECK_KERNING_H
#define CHECK_KERNING_H

#include "sfnt.h"

// After the character map passed check_cmap.
bool check_kerning(const unsigned char *data, const sfnt_tables *t);

#endif
