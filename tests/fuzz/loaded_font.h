// One fuzz input as a font file: placed in the guarded window
// (input_window.h), loaded with the given atlas options (null: the
// defaults) as font_load loads one (font_load_bytes, through the checks),
// handed to exercise when it loads, then released.
#ifndef LOADED_FONT_H
#define LOADED_FONT_H

#include <stddef.h>
#include <stdint.h>

#include "font.h"

void with_loaded_font(const uint8_t *data, size_t size, const font_options *options,
                      void (*exercise)(font_atlas *atlas));

#endif
