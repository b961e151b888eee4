// Checks of the sfnt container as the reader walks it at initialisation and
// for every code point: the table directory, the tables every font needs
// (head, hhea, maxp, hmtx), the character map the reader picks, and loca.
// Each answers true when the reader stays inside the file.
#ifndef CHECK_SFNT_H
#define CHECK_SFNT_H

#include <stdint.h>

#include "font_check.h"

typedef struct sfnt_table {
    uint32_t off;  // 0 when missing, as for the reader
    uint32_t len;
} sfnt_table;

// The tables the reader looks for, the first record of each tag.
typedef struct sfnt_tables {
    sfnt_table cmap, head, hhea, hmtx, maxp, glyf, loca, cff, kern, gpos;
} sfnt_tables;

// A known version, and every record of the directory inside the file.
bool check_directory(const unsigned char *data, uint32_t size);
// data's directory must have passed check_directory.
sfnt_tables find_tables(const unsigned char *data);

// head, hhea, maxp and hmtx present and long enough; fills info's glyph
// count and line height, which must be positive.
bool check_metrics(font_check_info *info, const sfnt_tables *t);
// The cmap subtable the reader will use, whatever code point it is given.
bool check_cmap(const unsigned char *data, sfnt_table cmap);
// True when every glyph index the character map can give, for any code
// point, lies from 0 to 65535; after check_cmap.
bool cmap_glyphs_16bit(const unsigned char *data, sfnt_table cmap);
// loca, after check_metrics: fills info's loca and glyf fields.
bool check_loca(font_check_info *info, sfnt_table head, sfnt_table loca, sfnt_table glyf);

// Entry i of an accepted loca, in bytes from the start of glyf.
uint32_t loca_entry(const font_check_info *info, uint32_t i);

#endif
