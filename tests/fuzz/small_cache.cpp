// The glyph cache for the fuzz target: the same interface over a plain
// table. The module's cache clears a map of 4,194,304 buckets on every load,
// which would make loading, not reading the font, the cost of a fuzz run. A
// run requests fewer code points than there are slots, so nothing is evicted.
#include "cache.h"

struct glyph_cache {
    font_glyph slots[cache_slots];
    unsigned int used;
};

static glyph_cache the_cache;

glyph_cache *cache_init(void)
{
    the_cache.used = 0;
    return &the_cache;
}

void cache_destroy(glyph_cache *c)
{
    if (c)
        c->used = 0;
}

const font_glyph *cache_search(glyph_cache *c, unsigned int code)
{
    for (unsigned int i = 0; i < c->used; i++)
        if (c->slots[i].codepoint == code)
            return &c->slots[i];
    return 0;
}

const font_glyph *cache_peek(const glyph_cache *c, unsigned int code)
{
    return cache_search((glyph_cache *)c, code);
}

unsigned int cache_get(const glyph_cache *c)
{
    return c->used;
}

const font_glyph *cache_insert(glyph_cache *c, const font_glyph *g, unsigned int x)
{
    if (x != c->used || x >= cache_slots)
        return 0;
    c->slots[c->used++] = *g;
    return &c->slots[x];
}
