#include "font_check.h"

#include <math.h>
#include <string.h>

#include "font_check_internal.h"

// --- Table directory ---------------------------------------------------

static const uint32_t sfnt_header_size = 12;
static const uint32_t table_record_size = 16;
static const uint32_t head_size = 54;
static const uint32_t head_loca_format = 50;
static const uint32_t hhea_size = 36;
static const uint32_t hhea_ascent = 4;
static const uint32_t hhea_descent = 6;
static const uint32_t hhea_long_metrics = 34;
static const uint32_t maxp_size = 6;
static const uint32_t maxp_num_glyphs = 4;

typedef struct table {
    uint32_t off;  // 0 when missing, as for the reader
    uint32_t len;
} table;

// The versions the reader takes for a font.
static int known_version(const unsigned char *p)
{
    static const char versions[][4] = {{'1', 0, 0, 0}, {'t', 'y', 'p', '1'}, {'O', 'T', 'T', 'O'},
                                       {0, 1, 0, 0},   {'t', 'r', 'u', 'e'}};
    for (const char *v : versions)
        if (memcmp(p, v, 4) == 0)
            return 1;
    return 0;
}

// Every record of the directory must lie inside the file.
static int check_directory(const unsigned char *data, uint32_t size)
{
    if (size < sfnt_header_size || !known_version(data))
        return -1;
    uint32_t n = rd16(data + 4);
    if (!inside(sfnt_header_size, (uint64_t)n * table_record_size, size))
        return -1;
    for (uint32_t i = 0; i < n; i++) {
        const unsigned char *rec = data + sfnt_header_size + i * table_record_size;
        if (!inside(rd32(rec + 8), rd32(rec + 12), size))
            return -1;
    }
    return 0;
}

// The first record with this tag, as the reader searches.
static table find_table(const unsigned char *data, const char *tag)
{
    uint32_t n = rd16(data + 4);
    for (uint32_t i = 0; i < n; i++) {
        const unsigned char *rec = data + sfnt_header_size + i * table_record_size;
        if (memcmp(rec, tag, 4) == 0)
            return table{rd32(rec + 8), rd32(rec + 12)};
    }
    return table{0, 0};
}

// --- Metrics -------------------------------------------------------------

// stbtt_GetGlyphHMetrics reads a long record below the long count, else the
// last long record and a short bearing past the long ones.
static int check_hmtx(const unsigned char *data, table hhea, table hmtx, uint32_t num_glyphs)
{
    uint32_t longs = rd16(data + hhea.off + hhea_long_metrics);
    if (longs == 0)
        return -1;
    uint64_t need = num_glyphs > longs ? 4ull * longs + 2ull * (num_glyphs - longs) : 4ull * num_glyphs;
    return need <= hmtx.len ? 0 : -1;
}

// --- Character map -------------------------------------------------------

enum { platform_unicode = 0, platform_microsoft = 3, ms_unicode_bmp = 1, ms_unicode_full = 10 };

// The reader keeps the last Unicode record it meets, not the first.
static int pick_cmap_record(const unsigned char *data, table cmap, uint32_t *sub)
{
    if (cmap.len < 4)
        return -1;
    uint32_t n = rd16(data + cmap.off + 2);
    if (!inside(4, 8ull * n, cmap.len))
        return -1;
    int found = 0;
    for (uint32_t i = 0; i < n; i++) {
        const unsigned char *rec = data + cmap.off + 4 + 8 * i;
        uint32_t platform = rd16(rec), encoding = rd16(rec + 2);
        if (platform == platform_unicode ||
            (platform == platform_microsoft && (encoding == ms_unicode_bmp || encoding == ms_unicode_full))) {
            *sub = rd32(rec + 4);
            found = 1;
        }
    }
    return found ? 0 : -1;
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
static int check_cmap4(const unsigned char *t, uint64_t avail)
{
    if (avail < 14)
        return -1;
    uint32_t seg_x2 = rd16(t + 6), search_range = rd16(t + 8);
    uint32_t entry_selector = rd16(t + 10), range_shift = rd16(t + 12);
    uint32_t segs = seg_x2 / 2;
    if (segs == 0 || seg_x2 % 2 != 0)
        return -1;
    uint32_t e = floor_log2(segs);
    if (entry_selector != e || search_range != 2u << e || range_shift != seg_x2 - search_range)
        return -1;
    uint64_t ends = 14, starts = ends + seg_x2 + 2, range_offsets = starts + 2ull * seg_x2;
    if (!inside(0, range_offsets + seg_x2, avail))
        return -1;
    for (uint32_t i = 0; i < segs; i++) {
        uint32_t end = rd16(t + ends + 2 * i), start = rd16(t + starts + 2 * i);
        uint64_t ro_pos = range_offsets + 2 * i;
        uint32_t ro = rd16(t + ro_pos);
        if (ro != 0 && start <= end && !inside(ro_pos + ro, 2ull * (end - start + 1), avail))
            return -1;
    }
    return 0;
}

// The subtable at sub within cmap, in a format that stbtt_FindGlyphIndex
// handles without asserting and whose lookups stay inside the table. Format
// 0 is refused: the reader indexes it with the code point unchecked below.
static int check_cmap_subtable(const unsigned char *data, table cmap, uint32_t sub)
{
    if (!inside(sub, 2, cmap.len))
        return -1;
    const unsigned char *t = data + cmap.off + sub;
    uint64_t avail = (uint64_t)cmap.len - sub;
    switch (rd16(t)) {
    case 4:
        return check_cmap4(t, avail);
    case 6:
        return avail >= 10 && inside(10, 2ull * rd16(t + 8), avail) ? 0 : -1;
    case 12:
    case 13:
        return avail >= 16 && inside(16, 12ull * rd32(t + 12), avail) ? 0 : -1;
    default:
        return -1;
    }
}

// --- Glyph locations -----------------------------------------------------

static uint32_t loca_entry(const font_check_info *info, uint32_t i)
{
    const unsigned char *p = info->data + info->loca;
    return info->loca_long ? rd32(p + 4 * i) : 2 * rd16(p + 2 * i);
}

// loca holds num_glyphs + 1 offsets, in order, none past the end of glyf.
static int check_loca(font_check_info *info, table head, table loca, table glyf)
{
    uint32_t format = rd16(info->data + head.off + head_loca_format);
    if (format > 1)
        return -1;
    info->loca_long = (int)format;
    info->loca = loca.off;
    info->glyf = glyf.off;
    uint64_t entries = (uint64_t)info->num_glyphs + 1;
    if (entries * (format ? 4 : 2) > loca.len)
        return -1;
    uint32_t prev = 0;
    for (uint32_t i = 0; i < entries; i++) {
        uint32_t at = loca_entry(info, i);
        if (at < prev)
            return -1;
        prev = at;
    }
    return prev <= glyf.len ? 0 : -1;
}

// --- The file ------------------------------------------------------------

int font_check_file(font_check_info *info, const unsigned char *data, int32_t size)
{
    if (!data || size < 0 || (uint32_t)size > check_max_file_size)
        return -1;
    memset(info, 0, sizeof *info);
    info->data = data;
    info->size = (uint32_t)size;
    if (check_directory(data, info->size) != 0)
        return -1;

    table cmap = find_table(data, "cmap"), head = find_table(data, "head");
    table hhea = find_table(data, "hhea"), hmtx = find_table(data, "hmtx");
    table maxp = find_table(data, "maxp"), glyf = find_table(data, "glyf");
    table loca = find_table(data, "loca"), cff = find_table(data, "CFF ");
    if (!cmap.off || !hmtx.off || !head.off || head.len < head_size || !hhea.off || hhea.len < hhea_size ||
        !maxp.off || maxp.len < maxp_size)
        return -1;

    info->num_glyphs = rd16(data + maxp.off + maxp_num_glyphs);
    info->line_height = rd16s(data + hhea.off + hhea_ascent) - rd16s(data + hhea.off + hhea_descent);
    if (info->line_height <= 0)
        return -1;
    if (check_hmtx(data, hhea, hmtx, info->num_glyphs) != 0)
        return -1;

    uint32_t sub;
    if (pick_cmap_record(data, cmap, &sub) != 0 || check_cmap_subtable(data, cmap, sub) != 0)
        return -1;

    // The reader takes glyf outlines whenever the table is there.
    if (glyf.off) {
        if (!loca.off)
            return -1;
        return check_loca(info, head, loca, glyf);
    }
    info->is_cff = 1;
    if (!cff.off)
        return -1;
    return check_cff_file(info, cff.off, cff.len);
}

// --- TrueType glyphs -----------------------------------------------------

// Simple glyph flags and composite component flags.
enum {
    pt_on_curve = 1, pt_x_short = 2, pt_y_short = 4, pt_repeat = 8, pt_x_same = 16, pt_y_same = 32,
    cp_words = 1, cp_xy_values = 2, cp_scale = 8, cp_more = 32, cp_xy_scale = 64, cp_two_by_two = 128
};

static const uint32_t glyph_header_size = 10;

typedef struct glyph_data {
    const unsigned char *p;
    uint32_t len;  // 0 when the reader finds no outline data
} glyph_data;

// The bounds of every coordinate of a glyph's vertices, control points and
// the zeros the reader stores for lines and moves included.
typedef struct coord_box {
    int32_t x0, y0, x1, y1;
} coord_box;

// Running totals of one glyph check, composites included.
typedef struct tt_walk {
    const font_check_info *info;
    int components;
} tt_walk;

static glyph_data glyph_at(const font_check_info *info, uint32_t glyph)
{
    glyph_data g = {NULL, 0};
    if (glyph >= info->num_glyphs)
        return g;
    uint32_t start = loca_entry(info, glyph);
    g.p = info->data + info->glyf + start;
    g.len = loca_entry(info, glyph + 1) - start;
    return g;
}

// Steps through the flags of a simple glyph, repeats expanded.
typedef struct flag_reader {
    const unsigned char *p, *end;
    uint32_t flags, repeat;
} flag_reader;

// Next point's flags; 0 when they run past the glyph.
static int next_flags(flag_reader *r)
{
    if (r->repeat > 0) {
        r->repeat--;
        return 1;
    }
    if (r->p >= r->end)
        return 0;
    r->flags = *r->p++;
    if (r->flags & pt_repeat) {
        if (r->p >= r->end)
            return 0;
        r->repeat = *r->p++;
    }
    return 1;
}

// Bytes one coordinate takes, by its short and same bits.
static uint32_t coord_bytes(uint32_t flags, uint32_t short_bit, uint32_t same_bit)
{
    return (flags & short_bit) ? 1 : (flags & same_bit) ? 0 : 2;
}

// Decodes one axis as the reader does, into the bounds of its 16-bit values.
static void axis_bounds(const unsigned char *flags, const unsigned char *flags_end, const unsigned char *p,
                        uint32_t n, uint32_t short_bit, uint32_t same_bit, int32_t *lo, int32_t *hi)
{
    flag_reader r = {flags, flags_end, 0, 0};
    int32_t v = 0;
    for (uint32_t i = 0; i < n; i++) {
        next_flags(&r);
        if (r.flags & short_bit) {
            int32_t d = *p++;
            v += (r.flags & same_bit) ? d : -d;
        } else if (!(r.flags & same_bit)) {
            v += (int16_t)rd16(p);
            p += 2;
        }
        int32_t stored = (int16_t)v;
        if (stored < *lo)
            *lo = stored;
        if (stored > *hi)
            *hi = stored;
    }
}

// The reader starts each contour at the point after the previous contour's
// end point. A contour that starts off the curve makes it look at the
// following point, which for the last point lies one past its own array.
static int starts_stay_inside(const unsigned char *end_points, const unsigned char *flag_start,
                              const unsigned char *flag_end, uint32_t n)
{
    flag_reader r = {flag_start, flag_end, 0, 0};
    uint32_t next_start = 0, contour = 0;
    for (uint32_t i = 0; i < n; i++) {
        next_flags(&r);
        if (i != next_start)
            continue;
        next_start = 1 + rd16(end_points + 2 * contour++);
        if (r.flags & pt_on_curve)
            continue;
        if (i + 1 == n)
            return 0;
        flag_reader ahead = r;
        next_flags(&ahead);
        if (ahead.flags & pt_on_curve) {  // the reader starts from that point and skips it
            r = ahead;
            i++;
        }
    }
    return 1;
}

// A simple glyph: contour ends, instructions, flags and coordinates inside
// its data; *vertices gets the size of the reader's vertex array.
static int check_simple(glyph_data g, int32_t contours, int32_t *vertices, coord_box *box)
{
    uint64_t ins_at = glyph_header_size + 2ull * contours;
    if (!inside(ins_at, 2, g.len))
        return 0;
    uint32_t n = 1 + rd16(g.p + ins_at - 2);
    uint64_t flags_at = ins_at + 2 + rd16(g.p + ins_at);
    if (flags_at > g.len)
        return 0;
    const unsigned char *flags = g.p + flags_at;
    const unsigned char *end = g.p + g.len;

    flag_reader r = {flags, end, 0, 0};
    uint64_t x_bytes = 0, y_bytes = 0;
    for (uint32_t i = 0; i < n; i++) {
        if (!next_flags(&r))
            return 0;
        x_bytes += coord_bytes(r.flags, pt_x_short, pt_x_same);
        y_bytes += coord_bytes(r.flags, pt_y_short, pt_y_same);
    }
    const unsigned char *xs = r.p;
    if ((uint64_t)(end - xs) < x_bytes + y_bytes)
        return 0;
    if (!starts_stay_inside(g.p + glyph_header_size, flags, xs, n))
        return 0;

    *vertices = (int32_t)n + 2 * contours;
    if (box) {
        *box = coord_box{0, 0, 0, 0};
        axis_bounds(flags, xs, xs, n, pt_x_short, pt_x_same, &box->x0, &box->x1);
        axis_bounds(flags, xs, xs + x_bytes, n, pt_y_short, pt_y_same, &box->y0, &box->y1);
    }
    return 1;
}

static int check_outline(tt_walk *w, uint32_t glyph, int depth, int32_t *vertices, coord_box *box);

// One component's placement, as the reader builds and applies it.
typedef struct placement {
    float m[6];    // 2 x 2 matrix and offset
    float sx, sy;  // the reader's extra factors: the column lengths
} placement;

static float f2dot14(const unsigned char *p)
{
    return (float)rd16s(p) / 16384.0f;
}

// Reads the component at *pos; 0 when it runs past the glyph or places
// itself by matching points, which the reader asserts against.
static int read_component(glyph_data g, uint32_t *pos, uint32_t *flags, uint32_t *child, placement *pl)
{
    if (!inside(*pos, 4, g.len))
        return 0;
    const unsigned char *p = g.p + *pos;
    *flags = rd16(p);
    *child = rd16(p + 2);
    if (!(*flags & cp_xy_values))
        return 0;
    uint32_t args = (*flags & cp_words) ? 4 : 2;
    uint32_t xform = (*flags & cp_scale) ? 2 : (*flags & cp_xy_scale) ? 4 : (*flags & cp_two_by_two) ? 8 : 0;
    if (!inside(*pos + 4, args + xform, g.len))
        return 0;
    p += 4;
    float *m = pl->m;
    m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1;
    if (args == 4)
        m[4] = (float)rd16s(p), m[5] = (float)rd16s(p + 2);
    else
        m[4] = (float)(int8_t)p[0], m[5] = (float)(int8_t)p[1];
    p += args;
    if (xform == 2)
        m[0] = m[3] = f2dot14(p);
    else if (xform == 4)
        m[0] = f2dot14(p), m[3] = f2dot14(p + 2);
    else if (xform == 8)
        m[0] = f2dot14(p), m[1] = f2dot14(p + 2), m[2] = f2dot14(p + 4), m[3] = f2dot14(p + 6);
    pl->sx = (float)sqrt(m[0] * m[0] + m[1] * m[1]);
    pl->sy = (float)sqrt(m[2] * m[2] + m[3] * m[3]);
    *pos += 4 + args + xform;
    return 1;
}

// The reader converts each placed coordinate from float to 16 bits; that is
// defined only when it fits. The extremes of the linear map lie at the
// corners of the child's box; the margin of one covers float rounding.
static int place_box(const placement *pl, const coord_box *child, coord_box *placed)
{
    const float *m = pl->m;
    double lo_x = INFINITY, hi_x = -INFINITY, lo_y = INFINITY, hi_y = -INFINITY;
    for (int corner = 0; corner < 4; corner++) {
        double x = corner & 1 ? child->x1 : child->x0;
        double y = corner & 2 ? child->y1 : child->y0;
        double px = pl->sx * (m[0] * x + m[2] * y + m[4]);
        double py = pl->sy * (m[1] * x + m[3] * y + m[5]);
        lo_x = fmin(lo_x, px), hi_x = fmax(hi_x, px);
        lo_y = fmin(lo_y, py), hi_y = fmax(hi_y, py);
    }
    double lo = check_coord_min + 1, hi = check_coord_max;
    if (lo_x < lo || lo_y < lo || hi_x > hi || hi_y > hi)
        return 0;
    placed->x0 = (int32_t)floor(lo_x) - 1, placed->x1 = (int32_t)ceil(hi_x) + 1;
    placed->y0 = (int32_t)floor(lo_y) - 1, placed->y1 = (int32_t)ceil(hi_y) + 1;
    return 1;
}

static void grow_box(coord_box *box, const coord_box *part, int first)
{
    if (first) {
        *box = *part;
        return;
    }
    box->x0 = part->x0 < box->x0 ? part->x0 : box->x0;
    box->y0 = part->y0 < box->y0 ? part->y0 : box->y0;
    box->x1 = part->x1 > box->x1 ? part->x1 : box->x1;
    box->y1 = part->y1 > box->y1 ? part->y1 : box->y1;
}

// A composite glyph: its components in bounds and placed by offsets, each
// child checked in turn. The reader recurses into children with no limit of
// its own, so the depth limit also stops a glyph that contains itself.
static int check_composite(tt_walk *w, glyph_data g, int depth, int32_t *vertices, coord_box *box)
{
    if (depth >= check_max_composite_depth)
        return 0;
    *vertices = 0;
    *box = coord_box{0, 0, 0, 0};
    uint32_t pos = glyph_header_size, flags;
    do {
        uint32_t child;
        placement pl;
        if (!read_component(g, &pos, &flags, &child, &pl) || ++w->components > check_max_components)
            return 0;
        int32_t child_vertices = 0;
        coord_box child_box, placed;
        if (!check_outline(w, child, depth + 1, &child_vertices, &child_box))
            return 0;
        if (child_vertices == 0)
            continue;
        if (!place_box(&pl, &child_box, &placed))
            return 0;
        grow_box(box, &placed, *vertices == 0);
        *vertices += child_vertices;
        if (*vertices > check_max_vertices)
            return 0;
    } while (flags & cp_more);
    return 1;
}

// Any glyph the reader reaches from the one requested. box, when not null,
// gets the bounds of the coordinates of the vertices that the reader returns;
// only a component's coordinates matter, as they are placed again.
static int check_outline(tt_walk *w, uint32_t glyph, int depth, int32_t *vertices, coord_box *box)
{
    glyph_data g = glyph_at(w->info, glyph);
    *vertices = 0;
    if (g.len == 0)
        return 1;
    if (g.len < glyph_header_size)
        return 0;
    int32_t contours = rd16s(g.p);
    if (contours == 0)
        return 1;
    coord_box unused;
    int ok = contours > 0 ? check_simple(g, contours, vertices, box)
                          : check_composite(w, g, depth, vertices, box ? box : &unused);
    return ok && *vertices <= check_max_vertices;
}

static int check_tt_glyph(const font_check_info *info, int glyph)
{
    glyph_data g = glyph_at(info, (uint32_t)glyph);
    if (g.len == 0)
        return 1;
    if (g.len < glyph_header_size)
        return 0;
    if (!box_fits(info, rd16s(g.p + 2), rd16s(g.p + 4), rd16s(g.p + 6), rd16s(g.p + 8)))
        return 0;
    tt_walk w = {info, 0};
    int32_t vertices;
    return check_outline(&w, (uint32_t)glyph, 0, &vertices, NULL);
}

int font_check_glyph(const font_check_info *info, int glyph)
{
    if (glyph < 0 || (uint32_t)glyph >= info->num_glyphs)
        return 0;
    return info->is_cff ? check_cff_glyph(info, glyph) : check_tt_glyph(info, glyph);
}
