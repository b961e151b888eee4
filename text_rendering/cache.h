// Glyph cache: 512 slots of placement records, one per atlas tile.
//
// A slot is marked when a glyph is inserted into it or found in it; every
// 256th marking clears all marks first, so at most 256 slots are marked and
// cache_get always finds a free one among slots 0 to 256.
//
// Each loaded atlas owns one cache: cache_init before use, cache_destroy
// last. Its state (slot table, marks, marking counter) sits in one record
// that cache_destroy keeps for the process rather than releasing: the slot
// records handed out stay readable, and the next cache_init takes the most
// recently kept record with its table, marks and counter as they were, so a
// program that loads one atlas after another sees them carry over exactly as
// with a single process-wide cache. A cache created while others are in use
// starts cleared. One cache is used by one thread at a time; different
// caches may be used on different threads at once (only cache_init and
// cache_destroy touch shared state, under a lock).
//
// Slot numbers of 512 or more given to cache_insert return null.
#ifndef CACHE_H
#define CACHE_H

#include "font.h"

enum { cache_slots = 512 };

typedef struct glyph_cache glyph_cache;

// A cache with a new, empty map; never null.
glyph_cache *cache_init(void);
// Releases the map and keeps the rest for the next cache_init. A null
// cache is ignored.
void cache_destroy(glyph_cache *cache);
// The slot record holding code (and its slot marked again), or null.
const font_glyph *cache_search(glyph_cache *cache, unsigned int code);
// As cache_search, but marks nothing: whether a request would be a hit now.
const font_glyph *cache_peek(const glyph_cache *cache, unsigned int code);
// The lowest unmarked slot; cache_slots when every slot is marked.
unsigned int cache_get(const glyph_cache *cache);
// Copies *g into slot x, marks it and maps g->codepoint to it. Null when slot
// x is marked or does not exist.
const font_glyph *cache_insert(glyph_cache *cache, const font_glyph *g, unsigned int x);

#endif
