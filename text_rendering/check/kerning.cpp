#include "kerning.h"

#include "gpos.h"
#include "kern.h"

// All or nothing: the kerning calls read GPOS when the font has one and kern
// otherwise, but the kern table calls read kern in either case, so both
// tables must pass; and the kern lookup shifts the first glyph index left
// by 16 bits, which an index past 16 bits from the character map would
// make undefined. A damaged part anywhere means no kerning at all.
bool check_kerning(const unsigned char *data, const sfnt_tables *t)
{
    if (!t->kern.off && !t->gpos.off)
        return true;
    return check_kern(data, t->kern) && check_gpos(data, t->gpos) && cmap_glyphs_16bit(data, t->cmap);
}
