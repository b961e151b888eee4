// Shared parts of the font checks: big-endian reads, the limits an accepted
// glyph keeps, and the CFF half of the checks (font_check_cff.cpp).
#ifndef FONT_CHECK_INTERNAL_H
#define FONT_CHECK_INTERNAL_H

#include <stdint.h>

#include "font_check.h"

// Larger files would take the reader's int offsets near overflow.
static const uint32_t check_max_file_size = 1u << 30;
// Limits of an accepted glyph (see font_check.h).
static const int32_t check_max_box_line_heights = 8;
static const int32_t check_max_vertices = 1 << 17;
static const int check_max_composite_depth = 8;
static const int check_max_components = 64;
// What stbtt_vertex holds; the reader truncates coordinates into it.
static const int32_t check_coord_min = -32768;
static const int32_t check_coord_max = 32767;

static inline uint32_t rd8(const unsigned char *p)
{
    return p[0];
}

static inline uint32_t rd16(const unsigned char *p)
{
    return (uint32_t)p[0] << 8 | p[1];
}

static inline int32_t rd16s(const unsigned char *p)
{
    return (int16_t)rd16(p);
}

static inline uint32_t rd32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// 1 when [off, off + len) lies inside [0, size).
static inline int inside(uint64_t off, uint64_t len, uint64_t size)
{
    return off <= size && len <= size - off;
}

// 1 when a box of these corners may size a glyph bitmap.
static inline int box_fits(const font_check_info *info, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int64_t most = (int64_t)check_max_box_line_heights * info->line_height;
    return x0 <= x1 && y0 <= y1 && x1 - x0 <= most && y1 - y0 <= most;
}

// The CFF table at [start, start + size) of info's file, which must be one:
// fills info->cff; 0 when the reader stays inside it, -1 otherwise.
int check_cff_file(font_check_info *info, uint32_t start, uint32_t size);
// Glyph check for a CFF font; glyph is known to be below num_glyphs.
int check_cff_glyph(const font_check_info *info, int glyph);

#endif
