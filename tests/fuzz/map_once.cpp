// hm_create and hm_destroy for the real-cache fuzz target. The module's map
// of 4,194,304 buckets (64 MiB) is a cleared block the system maps lazily,
// but under AddressSanitizer each such block's allocation and release still
// cost about 12 ms (its 8 MiB of shadow is unpoisoned and poisoned): 200
// runs over tests/fixtures/tiny.ttf took 3.1 s with it, 0.63 s with this. Here the buckets live in one
// anonymous mapping made once per process; hm_destroy hands the touched
// pages back (MADV_DONTNEED), so they read as zero again and each load pays
// only for the pages its keys touched. Same layout and bucket count as the
// module's; the module's own hm_create and hm_destroy are renamed away in
// this build. One map at a time, as one loaded atlas at a time.
#include <stdlib.h>
#include <sys/mman.h>

#include "hash.h"

enum { max_request = 4096 };

static void *mapping;
static size_t mapping_bytes;
static bool in_use;

hm_ref *hm_create(unsigned int size)
{
    if (size == 0 || size > max_request)
        return NULL;
    uint32_t buckets = (uint32_t)1 << __builtin_clz(size);
    size_t bytes = sizeof(hm_ref) + (size_t)buckets * sizeof(hm_entry);
    if (in_use || (mapping && bytes != mapping_bytes))
        abort();
    if (!mapping) {
        mapping = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            abort();
        mapping_bytes = bytes;
    }
    in_use = true;
    hm_ref *hm = (hm_ref *)mapping;
    hm->size = buckets;
    return hm;
}

void hm_destroy(hm_ref *hm)
{
    if (!hm)
        return;
    if (hm != mapping || madvise(mapping, mapping_bytes, MADV_DONTNEED) != 0)
        abort();
    in_use = false;
}
