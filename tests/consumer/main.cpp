#include <stdio.h>

#include <textrender/font.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    font_atlas *at = font_init();
    if (font_load(at, argv[1]) != 0)
        return 3;
    const font_glyph *g = font_get_glyph_texture(at, 'A');
    int ok = g && g->codepoint == 'A' && g->w > 0 && g->h > 0;
    printf("A at (%u, %u), %u x %u\n", g ? g->u : 0, g ? g->v : 0, g ? g->w : 0, g ? g->h : 0);
    font_free(at);
    return ok ? 0 : 1;
}
