/*
 * Maps one large inaccessible region on first use, then opens only the pages just below its upper
 * guard for each input. Both functions rely on window_size, so a window_clear must come between
 * two placements, or pages of a larger earlier input stay readable.
 */
#include "input_window.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sanitizer/asan_interface.h>

static const size_t guard_bytes = (size_t)8 << 30;

static unsigned char *window_end;  // first byte of the guard after the input
static size_t window_size;         // currently readable bytes before window_end

static size_t page_round(size_t n)
{
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return (n + page - 1) / page * page;
}

static void reserve(void)
{
    size_t total = guard_bytes + window_max_input + guard_bytes;
    void *p = mmap(NULL, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        abort();
    window_end = (unsigned char *)p + guard_bytes + window_max_input;
}

unsigned char *window_place(const uint8_t *data, size_t size)
{
    if (size > window_max_input)
        abort();
    if (!window_end)
        reserve();
    // With 4096-byte pages, a 5000-byte input opens 8192 bytes; the first 3192 are poisoned, since
    // page protection cannot stop reads there.
    window_size = page_round(size);
    unsigned char *start = window_end - window_size;
    unsigned char *bytes = window_end - size;
    if (window_size && mprotect(start, window_size, PROT_READ | PROT_WRITE) != 0)
        abort();
    memcpy(bytes, data, size);
    ASAN_POISON_MEMORY_REGION(start, (size_t)(bytes - start));
    if (window_size && mprotect(start, window_size, PROT_READ) != 0)
        abort();
    return bytes;
}

void window_clear(void)
{
    unsigned char *start = window_end - window_size;
    // Poison left behind would make the memcpy of a larger next input report an error.
    ASAN_UNPOISON_MEMORY_REGION(start, window_size);
    if (window_size && mprotect(start, window_size, PROT_NONE) != 0)
        abort();
    window_size = 0;
}
