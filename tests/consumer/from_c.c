/* The public header and library used from C: loads the font given, asks
   for one glyph, and checks a load's error code. */
#include <stdio.h>

#include <textrender/font.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    font_atlas *at = font_init();
    int ok = font_load_file(at, "/nonexistent/font.ttf") == FONT_ERROR_OPEN &&
             font_load_file(at, argv[1]) == FONT_OK;
    const font_glyph *g = font_get_glyph_texture(at, 'c');
    ok = ok && g && g->codepoint == 'c' && g->w > 0;
    font_free(at);
    puts(ok ? "C consumer: ok" : "C consumer: failed");
    return ok ? 0 : 1;
}
