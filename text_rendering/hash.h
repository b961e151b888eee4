// Open-addressing hash map from code point to a slot record.
//
// Keys are never removed; a key of 0 marks an empty bucket. The bucket count
// is a power of two and probes step by triangular numbers, so a probe visits
// every bucket and ends at the first empty one.
#ifndef HASH_H
#define HASH_H

#include <stdint.h>

typedef struct hm_entry {
    uint64_t code;  // 0: empty bucket
    void *data;     // the slot record holding the glyph of code
} hm_entry;

typedef struct hm_ref {
    uint32_t items;  // 0 at creation, not maintained
    uint32_t size;   // bucket count, a power of two
    hm_entry bucket[];
} hm_ref;

// A map of 2^(leading zero bits of size) buckets, all empty; null when size
// is 0 or greater than 4096. The block is one cleared allocation
// (emalloc_cleared), so the buckets take memory only as probes touch them.
hm_ref *hm_create(unsigned int size);
// Releases the map's single block; the values are not touched.
void hm_destroy(hm_ref *hm);
// The bucket holding code, or null.
hm_entry *hm_search(hm_ref *hm, unsigned int code);
// Copies *entry into the bucket of its code (new or known); null only when
// the map has no empty bucket left for a new key.
hm_entry *hm_insert(hm_ref *hm, hm_entry *entry);

#endif
