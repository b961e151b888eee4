// Demonstration: the glyphs of "ciao mamma" from ./monospace.ttf into an
// atlas, written to ./atlas.png.
#include <stdint.h>
#include <stdio.h>

#include "font.h"
#include "utf8.h"

int main(void)
{
    font_atlas *at = font_init();
    int32_t err = font_load(at, "./monospace.ttf");
    if (err != 0) {
        puts("failed to load font");
        return -1;
    }

    const char *s = "ciao mamma";
    size_t off = 0;
    for (;;) {
        uint_least32_t cp;
        size_t ret = utf8_decode(s + off, SIZE_MAX, &cp);
        if (ret == 0 || cp == 0)
            break;
        printf("%.*s (%d) -> %d\n", (int32_t)ret, s + off, (int32_t)ret, (int32_t)cp);
        const font_glyph *g = font_get_glyph_texture(at, cp);
        if (!g)
            puts("g is NULL");
        off += ret;
    }

    font_dump(at, "./atlas.png");
    font_free(at);
    return 0;
}
