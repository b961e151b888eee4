// TrueType glyphs: simple outlines, composites and the boxes their
// placed coordinates keep.
//
//   Glyph data        glyph_at
//   Simple glyphs     flags, coordinates, contour starts: check_simple
//   Composites        read_component, place_box, check_composite
//   The walk          check_outline, check_glyf_glyph
#include "glyf.h"

#include <math.h>

#include "big_endian.h"
#include "check_limits.h"
#include "sfnt.h"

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

// Next point's flags; false when they run past the glyph.
static bool next_flags(flag_reader *r)
{
    if (r->repeat > 0) {
        r->repeat--;
        return true;
    }
    if (r->p >= r->end)
        return false;
    r->flags = *r->p++;
    if (r->flags & pt_repeat) {
        if (r->p >= r->end)
            return false;
        r->repeat = *r->p++;
    }
    return true;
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
static bool starts_stay_inside(const unsigned char *end_points, const unsigned char *flag_start,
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
            return false;
        flag_reader ahead = r;
        next_flags(&ahead);
        if (ahead.flags & pt_on_curve) {  // the reader starts from that point and skips it
            r = ahead;
            i++;
        }
    }
    return true;
}

// A simple glyph: contour ends, instructions, flags and coordinates inside
// its data; *vertices gets the size of the reader's vertex array.
static bool check_simple(glyph_data g, int32_t contours, int32_t *vertices, coord_box *box)
{
    uint64_t ins_at = glyph_header_size + 2ull * contours;
    if (!inside(ins_at, 2, g.len))
        return false;
    uint32_t n = 1 + rd16(g.p + ins_at - 2);
    uint64_t flags_at = ins_at + 2 + rd16(g.p + ins_at);
    if (flags_at > g.len)
        return false;
    const unsigned char *flags = g.p + flags_at;
    const unsigned char *end = g.p + g.len;

    flag_reader r = {flags, end, 0, 0};
    uint64_t x_bytes = 0, y_bytes = 0;
    for (uint32_t i = 0; i < n; i++) {
        if (!next_flags(&r))
            return false;
        x_bytes += coord_bytes(r.flags, pt_x_short, pt_x_same);
        y_bytes += coord_bytes(r.flags, pt_y_short, pt_y_same);
    }
    const unsigned char *xs = r.p;
    if ((uint64_t)(end - xs) < x_bytes + y_bytes)
        return false;
    if (!starts_stay_inside(g.p + glyph_header_size, flags, xs, n))
        return false;

    *vertices = (int32_t)n + 2 * contours;
    if (box) {
        *box = coord_box{0, 0, 0, 0};
        axis_bounds(flags, xs, xs, n, pt_x_short, pt_x_same, &box->x0, &box->x1);
        axis_bounds(flags, xs, xs + x_bytes, n, pt_y_short, pt_y_same, &box->y0, &box->y1);
    }
    return true;
}

static bool check_outline(tt_walk *w, uint32_t glyph, int depth, int32_t *vertices, coord_box *box);

// One component's placement, as the reader builds and applies it.
typedef struct placement {
    float m[6];    // 2 x 2 matrix and offset
    float sx, sy;  // the reader's extra factors: the column lengths
} placement;

static float f2dot14(const unsigned char *p)
{
    return (float)rd16s(p) / 16384.0f;
}

// Reads the component at *pos; false when it runs past the glyph or places
// itself by matching points, which the reader asserts against.
static bool read_component(glyph_data g, uint32_t *pos, uint32_t *flags, uint32_t *child, placement *pl)
{
    if (!inside(*pos, 4, g.len))
        return false;
    const unsigned char *p = g.p + *pos;
    *flags = rd16(p);
    *child = rd16(p + 2);
    if (!(*flags & cp_xy_values))
        return false;
    uint32_t args = (*flags & cp_words) ? 4 : 2;
    uint32_t xform = (*flags & cp_scale) ? 2 : (*flags & cp_xy_scale) ? 4 : (*flags & cp_two_by_two) ? 8 : 0;
    if (!inside(*pos + 4, args + xform, g.len))
        return false;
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
    return true;
}

// The reader converts each placed coordinate from float to 16 bits; that is
// defined only when it fits. The extremes of the linear map lie at the
// corners of the child's box; the margin of one covers float rounding.
static bool place_box(const placement *pl, const coord_box *child, coord_box *placed)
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
        return false;
    placed->x0 = (int32_t)floor(lo_x) - 1, placed->x1 = (int32_t)ceil(hi_x) + 1;
    placed->y0 = (int32_t)floor(lo_y) - 1, placed->y1 = (int32_t)ceil(hi_y) + 1;
    return true;
}

static void grow_box(coord_box *box, const coord_box *part, bool first)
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
static bool check_composite(tt_walk *w, glyph_data g, int depth, int32_t *vertices, coord_box *box)
{
    if (depth >= check_max_composite_depth)
        return false;
    *vertices = 0;
    *box = coord_box{0, 0, 0, 0};
    uint32_t pos = glyph_header_size, flags;
    do {
        uint32_t child;
        placement pl;
        if (!read_component(g, &pos, &flags, &child, &pl) || ++w->components > check_max_components)
            return false;
        int32_t child_vertices = 0;
        coord_box child_box, placed;
        if (!check_outline(w, child, depth + 1, &child_vertices, &child_box))
            return false;
        if (child_vertices == 0)
            continue;
        if (!place_box(&pl, &child_box, &placed))
            return false;
        grow_box(box, &placed, *vertices == 0);
        *vertices += child_vertices;
        if (*vertices > check_max_vertices)
            return false;
    } while (flags & cp_more);
    return true;
}

// Any glyph the reader reaches from the one requested. box, when not null,
// gets the bounds of the coordinates of the vertices that the reader returns;
// only a component's coordinates matter, as they are placed again.
static bool check_outline(tt_walk *w, uint32_t glyph, int depth, int32_t *vertices, coord_box *box)
{
    glyph_data g = glyph_at(w->info, glyph);
    *vertices = 0;
    if (g.len == 0)
        return true;
    if (g.len < glyph_header_size)
        return false;
    int32_t contours = rd16s(g.p);
    if (contours == 0)
        return true;
    coord_box unused;
    bool ok = contours > 0 ? check_simple(g, contours, vertices, box)
                           : check_composite(w, g, depth, vertices, box ? box : &unused);
    return ok && *vertices <= check_max_vertices;
}

bool check_glyf_glyph(const font_check_info *info, int glyph)
{
    glyph_data g = glyph_at(info, (uint32_t)glyph);
    if (g.len == 0)
        return true;
    if (g.len < glyph_header_size)
        return false;
    if (!box_fits(info, rd16s(g.p + 2), rd16s(g.p + 4), rd16s(g.p + 6), rd16s(g.p + 8)))
        return false;
    tt_walk w = {info, 0};
    int32_t vertices;
    return check_outline(&w, (uint32_t)glyph, 0, &vertices, NULL);
}
