// Someone else's program: it has its own cache_init, hash and emalloc,
// names the module uses inside, and links the installed module beside them.
#include <stdio.h>
#include <stdlib.h>

#include <textrender/font.h>

static int inits;

void cache_init(void)
{
    inits++;
}

unsigned hash(unsigned v)
{
    return v * 31u;
}

void *emalloc(size_t n)
{
    return malloc(n);
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    cache_init();
    font_atlas *at = font_init();
    if (font_load_file(at, argv[1]) != FONT_OK)
        return 3;
    const font_glyph *g = font_get_glyph_texture(at, 'A');
    int ok = g && g->codepoint == 'A' && g->w > 0 && g->h > 0;
    printf("A at (%u, %u), %u x %u\n", g ? g->u : 0, g ? g->v : 0, g ? g->w : 0, g ? g->h : 0);
    font_free(at);
    // The program's own definitions answered its own calls.
    void *p = emalloc(8);
    ok = ok && p && inits == 1 && hash(2) == 62;
    free(p);
    return ok ? 0 : 1;
}
