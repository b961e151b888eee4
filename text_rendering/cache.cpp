#include "cache.h"

#include <stdint.h>
#include <string.h>

#include <mutex>

#include "hash.h"
#include "util.h"

enum {
    map_request = 512,
    marks_per_word = 64,
    mark_words = cache_slots / marks_per_word,
    markings_per_clearing = 256,
};

struct glyph_cache {
    hm_ref *hash_table;
    font_glyph cache_array[cache_slots];
    // Slot x is bit x % 64 of word x / 64. The table keeps 512 words, as
    // many as the clearing zeroes; only the first eight carry marks.
    uint64_t bitmap[cache_slots];
    int32_t cycles;
    glyph_cache *next_kept;  // in the list of destroyed caches
};

// Destroyed caches, most recent first. They are reachable from here until
// the process ends, as their records must stay readable.
static std::mutex kept_lock;
static glyph_cache *kept;

static int is_marked(const glyph_cache *c, unsigned int x)
{
    return (c->bitmap[x / marks_per_word] >> (x % marks_per_word)) & 1;
}

static void set_bit(glyph_cache *c, unsigned int x)
{
    c->cycles = (c->cycles + 1) % markings_per_clearing;
    if (c->cycles == 0)
        memset(c->bitmap, 0, sizeof c->bitmap);
    c->bitmap[x / marks_per_word] |= (uint64_t)1 << (x % marks_per_word);
}

glyph_cache *cache_init(void)
{
    glyph_cache *c;
    {
        std::lock_guard<std::mutex> held(kept_lock);
        c = kept;
        if (c)
            kept = c->next_kept;
    }
    // A new record starts as the static cache did at program start: zero.
    if (!c)
        c = (glyph_cache *)ecalloc(1, sizeof *c);
    c->next_kept = NULL;
    c->hash_table = hm_create(map_request);
    return c;
}

void cache_destroy(glyph_cache *c)
{
    if (!c)
        return;
    hm_destroy(c->hash_table);
    c->hash_table = NULL;
    std::lock_guard<std::mutex> held(kept_lock);
    c->next_kept = kept;
    kept = c;
}

// The slot record that the map gives for code, if it still holds code.
static font_glyph *find(const glyph_cache *c, unsigned int code)
{
    hm_entry *b = hm_search(c->hash_table, code);
    if (!b)
        return NULL;
    font_glyph *slot = (font_glyph *)b->data;
    if (!slot || slot->codepoint != code)
        return NULL;
    return slot;
}

const font_glyph *cache_search(glyph_cache *c, unsigned int code)
{
    font_glyph *slot = find(c, code);
    if (slot)
        set_bit(c, (unsigned int)(slot - c->cache_array));
    return slot;
}

const font_glyph *cache_peek(const glyph_cache *c, unsigned int code)
{
    return find(c, code);
}

unsigned int cache_get(const glyph_cache *c)
{
    for (unsigned int x = 0; x < cache_slots; x++)
        if (!is_marked(c, x))
            return x;
    return cache_slots;
}

const font_glyph *cache_insert(glyph_cache *c, const font_glyph *g, unsigned int x)
{
    if (x >= cache_slots || is_marked(c, x))
        return NULL;
    set_bit(c, x);
    c->cache_array[x] = *g;
    hm_entry entry = {g->codepoint, &c->cache_array[x]};
    hm_insert(c->hash_table, &entry);
    return &c->cache_array[x];
}
