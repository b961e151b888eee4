#include "kern.h"

#include "big_endian.h"

static const uint32_t kern_table_count = 2;     // u16, after the version
static const uint32_t kern_first_coverage = 8;  // u16 of the first subtable
static const uint32_t kern_pair_count = 10;     // u16
static const uint32_t kern_pairs = 18;          // then left, right, value
static const uint32_t kern_pair_size = 6;
// The coverage the reader takes: horizontal, format 0, nothing else set.
static const uint32_t kern_horizontal_format0 = 1;

bool check_kern(const unsigned char *data, sfnt_table kern)
{
    if (!kern.off)
        return true;
    const unsigned char *k = data + kern.off;
    if (kern.len < kern_table_count + 2)
        return false;
    if (rd16(k + kern_table_count) < 1)
        return true;  // the reader stops: no subtable
    if (kern.len < kern_first_coverage + 2)
        return false;
    if (rd16(k + kern_first_coverage) != kern_horizontal_format0)
        return true;  // the reader stops: a subtable it does not read
    return kern.len >= kern_pairs && inside(kern_pairs, (uint64_t)kern_pair_size * rd16(k + kern_pair_count), kern.len);
}
