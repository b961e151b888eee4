// libFuzzer target: each input is a font file, loaded through the checks
// (loaded_font.h), asked for the requested code points, and for the kerning
// of a few pairs when the checks allow kerning, and released. The same bytes
// through font_load_memory must meet the same answer.
//
// The reader is compiled in with its assertions (stb_impl.cpp); the
// generator and the glyph cache are stand-ins (reader_calls.cpp,
// small_cache.cpp) that keep every call into the reader.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "font.h"
#include "font_private.h"
#include "input_window.h"
#include "loaded_font.h"
#include "requested_codes.h"

static void request_all(font_atlas *at)
{
    for (unsigned int c : requested_codes())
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

static bool loaded;

static void exercise(font_atlas *at)
{
    loaded = true;
    request_all(at);
    if (at->check.kerning_safe)
        request_kerning(at);
}

// font_load_memory takes a copy: its answer must be the guarded load's.
static void load_from_memory(const uint8_t *data, size_t size)
{
    font_atlas *at = font_init();
    int answer = font_load_memory(at, data, size);
    if (answer != (loaded ? FONT_OK : FONT_ERROR_NOT_A_FONT))
        abort();
    font_free(at);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!data || size > window_max_input)
        return 0;
    loaded = false;
    with_loaded_font(data, size, NULL, exercise);
    load_from_memory(data, size);
    return 0;
}
