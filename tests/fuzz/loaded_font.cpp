/*
 * Takes one input through window, atlas and exercise, then releases atlas and window in that
 * order, whether or not the font loaded.
 */
#include "loaded_font.h"

#include <stdlib.h>

#include "font_private.h"
#include "input_window.h"

void with_loaded_font(const uint8_t *data, size_t size, const font_options *options,
                      void (*exercise)(font_atlas *atlas))
{
    // Skipped quietly, because window_place aborts on such a size.
    if (size > window_max_input)
        return;
    unsigned char *bytes = window_place(data, size);
    font_atlas *at = font_init();
    if (options && font_set_options(at, options) != 0)
        abort();
    if (font_load_bytes(at, bytes, (int32_t)size) == 0)
        exercise(at);
    at->file = NULL;  // the window is not the atlas's to release
    font_free(at);
    window_clear();
}
