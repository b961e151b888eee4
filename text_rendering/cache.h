// Glyph cache: 512 slots of placement records, one per atlas tile.
//
// A slot is marked when a glyph is inserted into it or found in it; every
// 256th marking clears all marks first, so at most 256 slots are marked and
// cache_get always finds a free one among slots 0 to 256. The cache is one
// process-wide instance: cache_init before use, cache_destroy last. The slot
// table, the marks and the marking counter survive both.
#ifndef CACHE_H
#define CACHE_H

#include "font.h"

enum { cache_slots = 512 };

void cache_init(void);
void cache_destroy(void);
// The slot record holding code (and its slot marked again), or null.
const font_glyph *cache_search(unsigned int code);
// As cache_search, but marks nothing: whether a request would be a hit now.
const font_glyph *cache_peek(unsigned int code);
// The lowest unmarked slot; cache_slots when every slot is marked.
unsigned int cache_get(void);
// Copies *g into slot x, marks it and maps g->codepoint to it. Null when slot
// x is marked or does not exist.
const font_glyph *cache_insert(const font_glyph *g, unsigned int x);

#endif
