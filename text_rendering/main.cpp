// Demonstration: the glyphs of "ciao mamma" from ./monospace.ttf into an
// atlas, written to ./atlas.png.
#include <stdint.h>
#include <stdio.h>

#include "font.h"
#include "utf8.h"

static void request(const char *bytes, size_t length, uint_least32_t cp, void *atlas)
{
    printf("%.*s (%d) -> %d\n", (int32_t)length, bytes, (int32_t)length, (int32_t)cp);
    const font_glyph *g = font_get_glyph_texture((font_atlas *)atlas, cp);
    if (!g)
        puts("g is NULL");
}

int main(void)
{
    font_atlas *at = font_init();
    int32_t err = font_load(at, "./monospace.ttf");
    if (err != 0) {
        puts("failed to load font");
        return -1;
    }

    utf8_each("ciao mamma", request, at);

    font_dump(at, "./atlas.png");
    font_free(at);
    return 0;
}
