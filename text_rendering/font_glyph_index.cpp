// The one way from a code point to a glyph index the reader may be handed.
#include <stb_truetype.h>

#include "check/font_check.h"
#include "font_private.h"

int font_glyph_index(const font_atlas *atlas, unsigned int code)
{
    // The cmap was checked with the file, so the mapping itself is safe for
    // any code; the glyph's own data is checked here, on every use.
    int idx = stbtt_FindGlyphIndex(&atlas->priv.stb, (int)code);
    return font_check_glyph(&atlas->check, idx) ? idx : font_glyph_refused;
}
