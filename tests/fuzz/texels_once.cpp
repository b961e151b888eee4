// ecalloc and efree for the font fuzz targets. Under AddressSanitizer the
// texel buffer of every load (512 tiles, 1.5 MiB) was a fresh mapping
// whose shadow was poisoned, unpoisoned and poisoned again, whose pages
// were faulted in and which was unmapped again later. Here the buffer lives
// in one mapping made once per process between inaccessible guard regions,
// readable and writable only while an atlas holds it: a write past either
// end faults however far it lands, and so does a use after font_free. Each
// release hands its pages back (MADV_DONTNEED), so the next load reads
// zeros, as from calloc. Every other block goes to the module's ecalloc and
// efree, renamed away in this build; a second texel buffer while the first
// is held does too.
#include <stdlib.h>
#include <sys/mman.h>

#include "font_private.h"
#include "util.h"

void *module_ecalloc(size_t nmemb, size_t size);
void module_efree(void *ptr);

static const size_t texel_buffer_bytes = (size_t)cache_slots * glyph_w * glyph_h * texel_bytes;
static const size_t guard_bytes = (size_t)1 << 30;

static unsigned char *texel_buffer;  // between the guards, once reserved
static bool held;

static void reserve(void)
{
    size_t total = guard_bytes + texel_buffer_bytes + guard_bytes;
    void *p = mmap(NULL, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        abort();
    texel_buffer = (unsigned char *)p + guard_bytes;
}

void *ecalloc(size_t nmemb, size_t size)
{
    if (held || nmemb != cache_slots || size != glyph_w * glyph_h * texel_bytes)
        return module_ecalloc(nmemb, size);
    if (!texel_buffer)
        reserve();
    if (mprotect(texel_buffer, texel_buffer_bytes, PROT_READ | PROT_WRITE) != 0)
        abort();
    held = true;
    return texel_buffer;
}

void efree(void *ptr)
{
    if (!ptr || ptr != texel_buffer) {
        module_efree(ptr);
        return;
    }
    if (!held || madvise(texel_buffer, texel_buffer_bytes, MADV_DONTNEED) != 0 ||
        mprotect(texel_buffer, texel_buffer_bytes, PROT_NONE) != 0)
        abort();
    held = false;
}
