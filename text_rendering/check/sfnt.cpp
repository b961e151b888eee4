// The sfnt container: table directory, metrics, character map and loca.
//
//   Table directory   check_directory, find_tables
//   Metrics           check_metrics (head, hhea, maxp, hmtx)
//   Character map     check_cmap and the formats the reader handles,
//                     cmap_glyphs_16bit
//   Glyph locations   check_loca, loca_entry
#include "sfnt.h"

#include <string.h>

#include "big_endian.h"

// --- Table directory ---------------------------------------------------

static const uint32_t sfnt_header_size = 12;
static const uint32_t table_record_size = 16;

// The versions the reader takes for a font.
static bool known_version(const unsigned char *p)
{
    static const char versions[][4] = {{'1', 0, 0, 0}, {'t', 'y', 'p', '1'}, {'O', 'T', 'T', 'O'},
                                       {0, 1, 0, 0},   {'t', 'r', 'u', 'e'}};
    for (const char *v : versions)
        if (memcmp(p, v, 4) == 0)
            return true;
    return false;
}

bool check_directory(const unsigned char *data, uint32_t size)
{
    if (size < sfnt_header_size || !known_version(data))
        return false;
    uint32_t n = rd16(data + 4);
    if (!inside(sfnt_header_size, (uint64_t)n * table_record_size, size))
        return false;
    for (uint32_t i = 0; i < n; i++) {
        const unsigned char *rec = data + sfnt_header_size + i * table_record_size;
        if (!inside(rd32(rec + 8), rd32(rec + 12), size))
            return false;
    }
    return true;
}

// The first record with this tag, as the reader searches.
static sfnt_table find_table(const unsigned char *data, const char *tag)
{
    uint32_t n = rd16(data + 4);
    for (uint32_t i = 0; i < n; i++) {
        const unsigned char *rec = data + sfnt_header_size + i * table_record_size;
        if (memcmp(rec, tag, 4) == 0)
            return sfnt_table{rd32(rec + 8), rd32(rec + 12)};
    }
    return sfnt_table{0, 0};
}

sfnt_tables find_tables(const unsigned char *data)
{
    sfnt_tables t;
    t.cmap = find_table(data, "cmap");
    t.head = find_table(data, "head");
    t.hhea = find_table(data, "hhea");
    t.hmtx = find_table(data, "hmtx");
    t.maxp = find_table(data, "maxp");
    t.glyf = find_table(data, "glyf");
    t.loca = find_table(data, "loca");
    t.cff = find_table(data, "CFF ");
    t.kern = find_table(data, "kern");
    t.gpos = find_table(data, "GPOS");
    return t;
}

// --- Metrics -------------------------------------------------------------

static const uint32_t head_size = 54;
static const uint32_t head_loca_format = 50;
static const uint32_t hhea_size = 36;
static const uint32_t hhea_ascent = 4;
static const uint32_t hhea_descent = 6;
static const uint32_t hhea_long_metrics = 34;
static const uint32_t maxp_size = 6;
static const uint32_t maxp_num_glyphs = 4;

// stbtt_GetGlyphHMetrics reads a long record below the long count, else the
// last long record and a short bearing past the long ones.
static bool check_hmtx(const unsigned char *data, sfnt_table hhea, sfnt_table hmtx, uint32_t num_glyphs)
{
    uint32_t longs = rd16(data + hhea.off + hhea_long_metrics);
    if (longs == 0)
        return false;
    uint64_t need = num_glyphs > longs ? 4ull * longs + 2ull * (num_glyphs - longs) : 4ull * num_glyphs;
    return need <= hmtx.len;
}

bool check_metrics(font_check_info *info, const sfnt_tables *t)
{
    const unsigned char *data = info->data;
    if (!t->hmtx.off || !t->head.off || t->head.len < head_size || !t->hhea.off || t->hhea.len < hhea_size ||
        !t->maxp.off || t->maxp.len < maxp_size)
        return false;
    info->num_glyphs = rd16(data + t->maxp.off + maxp_num_glyphs);
    info->line_height = rd16s(data + t->hhea.off + hhea_ascent) - rd16s(data + t->hhea.off + hhea_descent);
    if (info->line_height <= 0)
        return false;
    return check_hmtx(data, t->hhea, t->hmtx, info->num_glyphs);
}

// --- Character map -------------------------------------------------------

enum { platform_unicode = 0, platform_microsoft = 3, ms_unicode_bmp = 1, ms_unicode_full = 10 };

// The reader keeps the last Unicode record it meets, not the first.
static bool pick_cmap_record(const unsigned char *data, sfnt_table cmap, uint32_t *sub)
{
    if (cmap.len < 4)
        return false;
    uint32_t n = rd16(data + cmap.off + 2);
    if (!inside(4, 8ull * n, cmap.len))
        return false;
    bool found = false;
    for (uint32_t i = 0; i < n; i++) {
        const unsigned char *rec = data + cmap.off + 4 + 8 * i;
        uint32_t platform = rd16(rec), encoding = rd16(rec + 2);
        if (platform == platform_unicode ||
            (platform == platform_microsoft && (encoding == ms_unicode_bmp || encoding == ms_unicode_full))) {
            *sub = rd32(rec + 4);
            found = true;
        }
    }
    return found;
}

static uint32_t floor_log2(uint32_t v)
{
    uint32_t e = 0;
    while (v >>= 1)
        e++;
    return e;
}

// Format 4. The reader's binary search starts from searchRange,
// entrySelector and rangeShift as they stand, so they must be the values
// the segment count gives; every segment that indexes the glyph array must
// keep its whole code range inside the table.
static bool check_cmap4(const unsigned char *t, uint64_t avail)
{
    if (avail < 14)
        return false;
    uint32_t seg_x2 = rd16(t + 6), search_range = rd16(t + 8);
    uint32_t entry_selector = rd16(t + 10), range_shift = rd16(t + 12);
    uint32_t segs = seg_x2 / 2;
    if (segs == 0 || seg_x2 % 2 != 0)
        return false;
    uint32_t e = floor_log2(segs);
    if (entry_selector != e || search_range != 2u << e || range_shift != seg_x2 - search_range)
        return false;
    uint64_t ends = 14, starts = ends + seg_x2 + 2, range_offsets = starts + 2ull * seg_x2;
    if (!inside(0, range_offsets + seg_x2, avail))
        return false;
    for (uint32_t i = 0; i < segs; i++) {
        uint32_t end = rd16(t + ends + 2 * i), start = rd16(t + starts + 2 * i);
        uint64_t ro_pos = range_offsets + 2 * i;
        uint32_t ro = rd16(t + ro_pos);
        if (ro != 0 && start <= end && !inside(ro_pos + ro, 2ull * (end - start + 1), avail))
            return false;
    }
    return true;
}

// The subtable at sub within cmap, in a format that stbtt_FindGlyphIndex
// handles without asserting and whose lookups stay inside the table. Format
// 0 is refused: the reader indexes it with the code point unchecked below.
static bool check_cmap_subtable(const unsigned char *data, sfnt_table cmap, uint32_t sub)
{
    if (!inside(sub, 2, cmap.len))
        return false;
    const unsigned char *t = data + cmap.off + sub;
    uint64_t avail = (uint64_t)cmap.len - sub;
    switch (rd16(t)) {
    case 4:
        return check_cmap4(t, avail);
    case 6:
        return avail >= 10 && inside(10, 2ull * rd16(t + 8), avail);
    case 12:
    case 13:
        return avail >= 16 && inside(16, 12ull * rd32(t + 12), avail);
    default:
        return false;
    }
}

bool check_cmap(const unsigned char *data, sfnt_table cmap)
{
    uint32_t sub;
    return cmap.off && pick_cmap_record(data, cmap, &sub) && check_cmap_subtable(data, cmap, sub);
}

// Formats 4 and 6 hold 16-bit glyph indices. In 12 and 13 a group gives
// 32-bit ones; only groups whose start is not past their end are found.
bool cmap_glyphs_16bit(const unsigned char *data, sfnt_table cmap)
{
    uint32_t sub;
    if (!pick_cmap_record(data, cmap, &sub))
        return false;
    const unsigned char *t = data + cmap.off + sub;
    uint32_t format = rd16(t);
    if (format != 12 && format != 13)
        return true;
    uint32_t groups = rd32(t + 12);
    for (uint32_t i = 0; i < groups; i++) {
        const unsigned char *g = t + 16 + 12 * i;
        uint32_t first_code = rd32(g), last_code = rd32(g + 4), first_glyph = rd32(g + 8);
        if (first_code > last_code)
            continue;
        uint64_t last_glyph = format == 12 ? (uint64_t)first_glyph + (last_code - first_code) : first_glyph;
        if (last_glyph > 0xFFFF)
            return false;
    }
    return true;
}

// --- Glyph locations -----------------------------------------------------

uint32_t loca_entry(const font_check_info *info, uint32_t i)
{
    const unsigned char *p = info->data + info->loca;
    return info->loca_long ? rd32(p + 4 * i) : 2 * rd16(p + 2 * i);
}

// loca holds num_glyphs + 1 offsets, in order, none past the end of glyf.
bool check_loca(font_check_info *info, sfnt_table head, sfnt_table loca, sfnt_table glyf)
{
    uint32_t format = rd16(info->data + head.off + head_loca_format);
    if (format > 1)
        return false;
    info->loca_long = (int)format;
    info->loca = loca.off;
    info->glyf = glyf.off;
    uint64_t entries = (uint64_t)info->num_glyphs + 1;
    if (entries * (format ? 4 : 2) > loca.len)
        return false;
    uint32_t prev = 0;
    for (uint32_t i = 0; i < entries; i++) {
        uint32_t at = loca_entry(info, i);
        if (at < prev)
            return false;
        prev = at;
    }
    return prev <= glyf.len;
}
