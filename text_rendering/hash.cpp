#include "hash.h"

#include <stddef.h>

#include "util.h"

static_assert(sizeof(hm_entry) == 16, "a bucket is a code and a pointer");
static_assert(offsetof(hm_ref, bucket) == 8, "buckets follow the two counts");

enum { max_request = 4096 };
static const uint64_t golden_ratio_32 = 2654435761u;  // 0x9E3779B1

// ASCII hashes to itself, so the most common keys never collide.
static uint32_t hash(unsigned int code)
{
    if (code < 128)
        return code;
    return (uint32_t)(((uint64_t)code * golden_ratio_32) >> 32);
}

// The bucket holding code or the empty bucket where its probe stops; null
// when all size buckets were probed without finding either (a full map).
static hm_entry *lookup(hm_ref *hm, unsigned int code)
{
    uint32_t mask = hm->size - 1;
    uint32_t i = hash(code);
    uint32_t j = 1;
    for (uint64_t probes = 0; probes < hm->size; probes++) {
        hm_entry *b = &hm->bucket[i & mask];
        if (b->code == 0 || b->code == code)
            return b;
        i += j;
        j += 1;
    }
    return NULL;
}

static int leading_zeros32(uint32_t v)
{
    return v == 0 ? 32 : __builtin_clz(v);
}

hm_ref *hm_create(unsigned int size)
{
    if (size == 0 || size > max_request)
        return NULL;
    uint32_t buckets = (uint32_t)1 << leading_zeros32(size);
    size_t bytes = sizeof(hm_ref) + (size_t)buckets * sizeof(hm_entry);
    // Cleared by the system: a block this large is mapped fresh, and its
    // pages cost nothing until a probe touches them. Clearing it here would
    // touch all 64 MiB of the cache's map.
    hm_ref *hm = (hm_ref *)emalloc_cleared(bytes);
    hm->items = 0;
    hm->size = buckets;
    return hm;
}

void hm_destroy(hm_ref *hm)
{
    efree(hm);
}

hm_entry *hm_search(hm_ref *hm, unsigned int code)
{
    hm_entry *b = lookup(hm, code);
    if (b && b->code == code)
        return b;
    return NULL;
}

hm_entry *hm_insert(hm_ref *hm, hm_entry *entry)
{
    hm_entry *b = lookup(hm, (uint32_t)entry->code);
    if (!b)
        return NULL;
    b->code = entry->code;
    b->data = entry->data;
    return b;
}
