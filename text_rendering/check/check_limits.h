// The limits an accepted file and an accepted glyph keep, so that the
// reader's work and the bitmap sized from a glyph's box stay bounded. The
// fuzz target's stand-in generator asserts them too.
#ifndef CHECK_LIMITS_H
#define CHECK_LIMITS_H

#include <stdint.h>

#include "font_check.h"

// Larger files would take the reader's int offsets near overflow.
static const uint32_t check_max_file_size = 1u << 30;
// A box no wider or taller than this many line heights: at the atlas's
// 32-pixel line height a bitmap of at most 265 x 265 texels.
static const int32_t check_max_box_line_heights = 8;
static const int32_t check_max_vertices = 1 << 17;
static const int check_max_composite_depth = 8;
static const int check_max_components = 64;
// What stbtt_vertex holds; the reader truncates coordinates into it.
static const int32_t check_coord_min = -32768;
static const int32_t check_coord_max = 32767;

// True when a box of these corners, in font units, may size a glyph bitmap.
static inline bool box_fits(const font_check_info *info, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int64_t most = (int64_t)check_max_box_line_heights * info->line_height;
    return x0 <= x1 && y0 <= y1 && x1 - x0 <= most && y1 - y0 <= most;
}

#endif
