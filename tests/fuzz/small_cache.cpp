// The glyph cache for the fuzz target: the same interface over a plain
// table. The module's cache clears a map of 4,194,304 buckets on every load,
// which would make loading, not reading the font, the cost of a fuzz run. A
// run requests fewer code points than there are slots, so nothing is evicted.
#include "cache.h"

static font_glyph slots[cache_slots];
static unsigned int used;

void cache_init(void)
{
    used = 0;
}

void cache_destroy(void)
{
    used = 0;
}

const font_glyph *cache_search(unsigned int code)
{
    for (unsigned int i = 0; i < used; i++)
        if (slots[i].codepoint == code)
            return &slots[i];
    return 0;
}

unsigned int cache_get(void)
{
    return used;
}

const font_glyph *cache_insert(const font_glyph *g, unsigned int x)
{
    if (x != used || x >= cache_slots)
        return 0;
    slots[used++] = *g;
    return &slots[x];
}
