// libFuzzer target: each input is a font file, loaded as font_load loads
// one (font_load_bytes), then asked for a fixed set of code points, and for
// the kerning of a few pairs when the checks allow kerning, and released
// with font_free.
//
// The bytes lie at the very end of a readable window between two large
// inaccessible regions, so that a read past either end faults however far
// it goes (the reader's offsets reach 4 GiB); AddressSanitizer alone misses
// reads that land in other memory. The window's bytes before the input are
// poisoned. The reader is compiled in with its assertions (stb_impl.cpp);
// the generator and the glyph cache are stand-ins (reader_calls.cpp,
// small_cache.cpp) that keep every call into the reader.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sanitizer/asan_interface.h>

#include "font.h"
#include "font_private.h"
#include "util.h"

static const size_t guard_bytes = (size_t)8 << 30;
static const size_t max_input = (size_t)8 << 20;

// Printable ASCII, then the edges of the code space and one code point
// that turns negative on its way to the reader.
static const unsigned int extra_codes[] = {0, 0xFFFF, 0x10FFFF, 0xFFFFFFFF};
static const unsigned int first_printable = 0x20, last_printable = 0x7E;

static unsigned char *window_end;  // first byte of the guard after the input
static size_t window_size;         // currently readable bytes before window_end

static size_t page_round(size_t n)
{
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return (n + page - 1) / page * page;
}

static void reserve(void)
{
    size_t total = guard_bytes + max_input + guard_bytes;
    void *p = mmap(NULL, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        abort();
    window_end = (unsigned char *)p + guard_bytes + max_input;
}

// Copies the input to end exactly at window_end and makes it read-only.
static unsigned char *place(const uint8_t *data, size_t size)
{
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

static void unplace(void)
{
    unsigned char *start = window_end - window_size;
    ASAN_UNPOISON_MEMORY_REGION(start, window_size);
    if (window_size && mprotect(start, window_size, PROT_NONE) != 0)
        abort();
}

static void request_all(font_atlas *at)
{
    for (unsigned int c = first_printable; c <= last_printable; c++)
        if (!font_get_glyph_texture(at, c))
            abort();
    for (unsigned int c : extra_codes)
        if (!font_get_glyph_texture(at, c))
            abort();
}

// The reader's kerning calls, code points and glyph indices at the edges
// included, as a renderer makes them.
static void request_kerning(font_atlas *at)
{
    static const int codes[] = {'A', 'V', 'T', 'o', 0, 0xFFFF, 0x10FFFF, -1};
    static const int glyphs[] = {0, 1, 2, 3, 0x7FFF, 0xFFFF};
    const stbtt_fontinfo *stb = &at->priv.stb;
    volatile int sum = 0;
    for (int a : codes)
        for (int b : codes)
            sum = sum + stbtt_GetCodepointKernAdvance(stb, a, b);
    for (int a : glyphs)
        for (int b : glyphs)
            sum = sum + stbtt_GetGlyphKernAdvance(stb, a, b);
    stbtt_kerningentry entries[8];
    sum = sum + stbtt_GetKerningTableLength(stb) + stbtt_GetKerningTable(stb, entries, 8);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > max_input)
        return 0;
    if (!window_end)
        reserve();
    unsigned char *bytes = place(data, size);
    font_atlas *at = font_init();
    if (font_load_bytes(at, bytes, (int32_t)size) == 0) {
        request_all(at);
        if (at->check.kerning_safe)
            request_kerning(at);
        at->file = NULL;  // the window is not the atlas's to release
        font_free(at);
    } else {
        efree(at);  // a refused atlas goes to no other operation
    }
    unplace();
    return 0;
}
