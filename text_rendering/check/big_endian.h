// Big-endian reads of font data and the range test every check uses before
// it forms a pointer from an offset.
#ifndef CHECK_BIG_ENDIAN_H
#define CHECK_BIG_ENDIAN_H

#include <stdint.h>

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

// True when [off, off + len) lies inside [0, size).
static inline bool inside(uint64_t off, uint64_t len, uint64_t size)
{
    return off <= size && len <= size - off;
}

#endif
