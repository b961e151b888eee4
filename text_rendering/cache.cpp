#include "cache.h"

#include <stdint.h>
#include <string.h>

#include "hash.h"

enum {
    map_request = 512,
    marks_per_word = 64,
    mark_words = cache_slots / marks_per_word,
    markings_per_clearing = 256,
};

static hm_ref *hash_table;
static font_glyph cache_array[cache_slots];
// Slot x is bit x % 64 of word x / 64. The table keeps 512 words, as many as
// the clearing zeroes; only the first eight carry marks.
static uint64_t bitmap[cache_slots];
static int32_t cycles;

static int is_marked(unsigned int x)
{
    return (bitmap[x / marks_per_word] >> (x % marks_per_word)) & 1;
}

static void set_bit(unsigned int x)
{
    cycles = (cycles + 1) % markings_per_clearing;
    if (cycles == 0)
        memset(bitmap, 0, sizeof bitmap);
    bitmap[x / marks_per_word] |= (uint64_t)1 << (x % marks_per_word);
}

void cache_init(void)
{
    hash_table = hm_create(map_request);
}

void cache_destroy(void)
{
    hm_destroy(hash_table);
    hash_table = NULL;
}

// The slot record that the map gives for code, if it still holds code.
static font_glyph *find(unsigned int code)
{
    hm_entry *b = hm_search(hash_table, code);
    if (!b)
        return NULL;
    font_glyph *slot = (font_glyph *)b->data;
    if (!slot || slot->codepoint != code)
        return NULL;
    return slot;
}

const font_glyph *cache_search(unsigned int code)
{
    font_glyph *slot = find(code);
    if (slot)
        set_bit((unsigned int)(slot - cache_array));
    return slot;
}

const font_glyph *cache_peek(unsigned int code)
{
    return find(code);
}

unsigned int cache_get(void)
{
    for (unsigned int x = 0; x < cache_slots; x++)
        if (!is_marked(x))
            return x;
    return cache_slots;
}

const font_glyph *cache_insert(const font_glyph *g, unsigned int x)
{
    if (x >= cache_slots || is_marked(x))
        return NULL;
    set_bit(x);
    cache_array[x] = *g;
    hm_entry entry = {g->codepoint, &cache_array[x]};
    hm_insert(hash_table, &entry);
    return &cache_array[x];
}
