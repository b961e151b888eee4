// The CFF table as the reader walks it at initialisation: header, INDEXes,
// Top, Private and Font DICTs, local subroutines and FDSelect. The pieces the
// charstring check needs again, for the Font DICT of a CID-keyed glyph, are
// declared here; offsets are relative to the CFF table.
#ifndef CHECK_CFF_H
#define CHECK_CFF_H

#include <stdint.h>

#include "font_check.h"

// Bytes of a DICT or of its operands.
typedef struct cff_bytes {
    const unsigned char *p;
    uint32_t len;
} cff_bytes;

enum { fdselect_each = 0, fdselect_ranges = 3 };

// The CFF table at [start, start + size) of info's file: fills info->cff;
// true when the reader stays inside the table and asserts nowhere.
bool check_cff_file(font_check_info *info, uint32_t start, uint32_t size);

// Entry i of idx as [*start, *end) of the table t; false when its offsets are
// out of order or past the INDEX. i must be below the count.
bool cff_index_entry(const unsigned char *t, const font_check_index *idx, uint32_t i, uint32_t *start,
                     uint32_t *end);
// Entry i of idx as a DICT; false as cff_index_entry.
bool cff_entry_dict(const unsigned char *t, const font_check_index *idx, uint32_t i, cff_bytes *d);
// The local subroutines that a Top or Font DICT leads to through its Private
// DICT; no entries when there are none. False when the reader would leave
// the table of size bytes or assert on the way.
bool cff_private_subrs(const unsigned char *t, uint32_t size, cff_bytes dict, font_check_index *subrs);

#endif
