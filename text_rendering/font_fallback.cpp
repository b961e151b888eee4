// Fallback between fonts: which of an ordered list of atlases draws a code
// point. Layouts over several fonts pick each glyph's atlas here.
#include "font.h"

size_t font_fallback_atlas(const font_atlas *const *atlases, size_t count, unsigned int code)
{
    for (size_t i = 0; atlases && i < count; i++)
        if (font_has_glyph(atlases[i], code))
            return i;
    return count;
}
