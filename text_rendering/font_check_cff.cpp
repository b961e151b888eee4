// CFF outlines. stb_truetype reads the CFF table through a buffer it sizes
// at 512 MB whatever the table's length, so every INDEX, DICT and charstring
// it will reach is followed here inside the table's real bounds. Its
// assertions fire on an INDEX offset size outside 1 to 4, an entry number
// past an INDEX's count, a DICT operand byte of 31 or 255 or a real number
// where it wants an integer, and a seek past its buffer.
#include <string.h>

#include "font_check_internal.h"

// Bound on the operators and operands one glyph's charstring, subroutines
// included, may run through. Subroutine calls nest only ten deep but may
// repeat, so the reader's time is otherwise exponential in the nesting.
static const uint32_t max_charstring_steps = 1 << 16;

enum {
    dict_charstrings = 17, dict_private = 18, dict_subrs = 19, dict_charstring_type = 0x106,
    dict_fdarray = 0x124, dict_fdselect = 0x125
};

// --- INDEX ---------------------------------------------------------------

static uint32_t read_offset(const unsigned char *p, uint32_t size)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < size; i++)
        v = v << 8 | p[i];
    return v;
}

// The INDEX at pos, as the reader skips over it: its count, its offset
// size, and its last offset, which gives its end.
static int read_index(const unsigned char *t, uint32_t size, uint32_t pos, font_check_index *idx)
{
    if (!inside(pos, 2, size))
        return -1;
    idx->pos = pos;
    idx->count = rd16(t + pos);
    idx->offset_size = 0;
    idx->end = pos + 2;
    if (idx->count == 0)
        return 0;
    if (!inside(pos, 3, size))
        return -1;
    idx->offset_size = t[pos + 2];
    if (idx->offset_size < 1 || idx->offset_size > 4)
        return -1;
    uint64_t data = pos + 3 + (uint64_t)idx->offset_size * (idx->count + 1);
    if (data > size)
        return -1;
    uint32_t last = read_offset(t + data - idx->offset_size, idx->offset_size);
    if (last < 1 || !inside(data - 1, last, size))
        return -1;
    idx->end = (uint32_t)(data - 1 + last);
    return 0;
}

// Entry i of idx as [*start, *end) of the table; 0 when its offsets are out
// of order or past the INDEX, which the reader's int arithmetic would not
// survive in every case. i must be below the count.
static int index_entry(const unsigned char *t, const font_check_index *idx, uint32_t i, uint32_t *start,
                       uint32_t *end)
{
    uint32_t n = idx->offset_size;
    const unsigned char *offs = t + idx->pos + 3;
    uint32_t a = read_offset(offs + i * n, n), b = read_offset(offs + (i + 1) * n, n);
    uint32_t base = idx->pos + 2 + n * (idx->count + 1);
    if (a < 1 || a > b || (uint64_t)base + b > idx->end)
        return 0;
    *start = base + a;
    *end = base + b;
    return 1;
}

// --- DICT ----------------------------------------------------------------

typedef struct bytes {
    const unsigned char *p;
    uint32_t len;
} bytes;

// Skips the operand at *pos; 0 at an operand byte the reader asserts on.
static int skip_operand(bytes d, uint32_t *pos)
{
    uint32_t b0 = d.p[*pos];
    uint32_t len = 0;
    if (b0 == 30) {  // real: nibbles up to one of 0xf
        (*pos)++;
        while (*pos < d.len) {
            uint32_t v = d.p[(*pos)++];
            if ((v & 0xf) == 0xf || (v >> 4) == 0xf)
                break;
        }
        return 1;
    }
    if (b0 >= 32 && b0 <= 246)
        len = 1;
    else if (b0 >= 247 && b0 <= 254)
        len = 2;
    else if (b0 == 28)
        len = 3;
    else if (b0 == 29)
        len = 5;
    else
        return 0;
    // Past the end the reader reads zeros and stays put.
    *pos = *pos + len < d.len ? *pos + len : d.len;
    return 1;
}

// Walks the DICT the way the reader looks a key up. With key -1 it walks
// to the end; 0 when an operand byte would make the reader assert. *found
// tells whether key's operands were met and *ops holds them.
static int walk_dict(bytes d, int key, int *found, bytes *ops)
{
    uint32_t pos = 0;
    *found = 0;
    while (pos < d.len) {
        uint32_t start = pos;
        while (pos < d.len && d.p[pos] >= 28)
            if (!skip_operand(d, &pos))
                return 0;
        uint32_t stop = pos;
        int op = pos < d.len ? d.p[pos++] : 0;
        if (op == 12)
            op = (pos < d.len ? d.p[pos++] : 0) | 0x100;
        if (op == key) {
            *found = 1;
            *ops = bytes{d.p + start, stop - start};
            return 1;
        }
    }
    return 1;
}

// The reader's integer operand at *pos, wrapped to 32 bits as it does.
static uint32_t read_int(bytes d, uint32_t *pos)
{
    uint32_t b0 = d.p[(*pos)++];
    uint32_t v[4] = {0, 0, 0, 0};
    uint32_t more = b0 == 28 ? 2 : b0 == 29 ? 4 : b0 >= 247 ? 1 : 0;
    for (uint32_t i = 0; i < more; i++)
        v[i] = *pos < d.len ? d.p[(*pos)++] : 0;
    if (b0 <= 246)
        return b0 == 28 ? v[0] << 8 | v[1] : b0 == 29 ? v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3] : b0 - 139;
    if (b0 <= 250)
        return (b0 - 247) * 256 + v[0] + 108;
    return (uint32_t)(-(int32_t)(b0 - 251) * 256 - (int32_t)v[0] - 108);
}

// Up to count integer operands of key into out, which keeps its values
// where the DICT has fewer; 0 when the reader would meet a real number.
static int dict_ints(bytes d, int key, int count, uint32_t *out)
{
    int found;
    bytes ops;
    if (!walk_dict(d, key, &found, &ops))
        return 0;
    if (!found)
        return 1;
    uint32_t pos = 0;
    for (int i = 0; i < count && pos < ops.len; i++) {
        if (ops.p[pos] == 30)
            return 0;
        out[i] = read_int(ops, &pos);
    }
    return 1;
}

// A DICT the reader may search for any key.
static int dict_ok(bytes d)
{
    int found;
    bytes ops;
    return walk_dict(d, -1, &found, &ops);
}

// --- Private DICT and local subroutines ----------------------------------

// The local subroutines that a Top or Font DICT leads to through its
// Private DICT; no entries when there are none. 0 when the reader would
// leave the table or assert on the way.
static int private_subrs(const unsigned char *t, uint32_t size, bytes dict, font_check_index *subrs)
{
    memset(subrs, 0, sizeof *subrs);
    uint32_t loc[2] = {0, 0};  // size, offset
    if (!dict_ints(dict, dict_private, 2, loc))
        return 0;
    if (!loc[0] || !loc[1])
        return 1;
    if (!inside(loc[1], loc[0], size))
        return 0;
    bytes priv = {t + loc[1], loc[0]};
    uint32_t subrs_off = 0;
    if (!dict_ok(priv) || !dict_ints(priv, dict_subrs, 1, &subrs_off))
        return 0;
    if (!subrs_off)
        return 1;
    uint32_t at = loc[1] + subrs_off;  // the reader's 32-bit sum
    return at < size && read_index(t, size, at, subrs) == 0;
}

static int entry_dict(const unsigned char *t, const font_check_index *idx, uint32_t i, bytes *d)
{
    uint32_t start, end;
    if (!index_entry(t, idx, i, &start, &end))
        return 0;
    *d = bytes{t + start, end - start};
    return 1;
}

// --- The table -----------------------------------------------------------

enum { fdselect_each = 0, fdselect_ranges = 3 };

// FDSelect in a format the reader knows, inside the table for every glyph.
static int fdselect_ok(const unsigned char *t, uint32_t size, uint32_t at, uint32_t glyphs)
{
    if (at >= size)
        return 0;
    switch (t[at]) {
    case fdselect_each:
        return inside(at, 1ull + glyphs, size);
    case fdselect_ranges:
        return inside(at, 3, size) && inside(at, 5ull + 3ull * rd16(t + at + 1), size);
    default:
        return 0;
    }
}

// A CID-keyed font: every Font DICT and what it leads to.
static int check_fdarray(const unsigned char *t, uint32_t size, font_check_cff *c, uint32_t fdarray_off,
                         uint32_t fdselect_off)
{
    if (!fdselect_off || fdarray_off >= size || read_index(t, size, fdarray_off, &c->fdarray) != 0 ||
        c->fdarray.count == 0)
        return -1;
    c->fdselect = fdselect_off;
    if (!fdselect_ok(t, size, fdselect_off, c->charstrings.count))
        return -1;
    for (uint32_t i = 0; i < c->fdarray.count; i++) {
        bytes fd;
        font_check_index subrs;
        if (!entry_dict(t, &c->fdarray, i, &fd) || !dict_ok(fd) || !private_subrs(t, size, fd, &subrs))
            return -1;
    }
    return 0;
}

int check_cff_file(font_check_info *info, uint32_t start, uint32_t size)
{
    font_check_cff *c = &info->cff;
    c->start = start;
    c->size = size;
    const unsigned char *t = info->data + start;
    if (size < 3)
        return -1;

    // Header, then the name, Top DICT, string and global subroutine INDEXes
    // one after another.
    font_check_index names, top, strings;
    if (read_index(t, size, t[2], &names) != 0 || read_index(t, size, names.end, &top) != 0 || top.count == 0 ||
        read_index(t, size, top.end, &strings) != 0 || read_index(t, size, strings.end, &c->gsubrs) != 0)
        return -1;

    bytes dict;
    uint32_t charstrings = 0, type = 2, fdarray = 0, fdselect = 0;
    if (!entry_dict(t, &top, 0, &dict) || !dict_ok(dict) || !dict_ints(dict, dict_charstrings, 1, &charstrings) ||
        !dict_ints(dict, dict_charstring_type, 1, &type) || !dict_ints(dict, dict_fdarray, 1, &fdarray) ||
        !dict_ints(dict, dict_fdselect, 1, &fdselect) || !private_subrs(t, size, dict, &c->subrs))
        return -1;
    if (type != 2 || charstrings == 0 || charstrings >= size ||
        read_index(t, size, charstrings, &c->charstrings) != 0)
        return -1;
    if (fdarray)
        return check_fdarray(t, size, c, fdarray, fdselect);
    return 0;
}

// --- Charstrings -----------------------------------------------------------

enum { stack_size = 48, max_call_depth = 10 };

typedef struct span {
    uint32_t pos, end;
} span;

// One glyph's charstring run as the reader runs it, pen included.
typedef struct cs_run {
    const font_check_info *info;
    const unsigned char *t;
    int glyph;
    span b;  // the charstring or subroutine being read
    span calls[max_call_depth];
    int depth;
    float s[stack_size];
    int sp;
    int maskbits, in_header, have_subrs;
    font_check_index subrs;
    uint32_t steps;
    float x, y, first_x, first_y;
    int32_t vertices;
    int32_t x0, y0, x1, y1;  // the box the reader reports
    int started;
    int moved;   // a moveto came first: drawing before one is refused
    int unsafe;  // the reader would leave its data or assert
} cs_run;

static uint32_t next_byte(cs_run *r)
{
    return r->b.pos < r->b.end ? r->t[r->b.pos++] : 0;
}

static void track(cs_run *r, int32_t x, int32_t y)
{
    if (!r->started || x < r->x0)
        r->x0 = x;
    if (!r->started || x > r->x1)
        r->x1 = x;
    if (!r->started || y < r->y0)
        r->y0 = y;
    if (!r->started || y > r->y1)
        r->y1 = y;
    r->started = 1;
}

// The reader converts the pen's floats to int and then to 16 bits.
static int fits(float v)
{
    return v > (float)check_coord_min - 1.0f && v < (float)check_coord_max + 1.0f;
}

// One vertex; for a cubic curve the two control points count too.
static void vertex(cs_run *r, int cubic, float x, float y, float cx1, float cy1, float cx2, float cy2)
{
    if (!fits(x) || !fits(y) || (cubic && (!fits(cx1) || !fits(cy1) || !fits(cx2) || !fits(cy2))) ||
        ++r->vertices > check_max_vertices) {
        r->unsafe = 1;
        return;
    }
    track(r, (int32_t)x, (int32_t)y);
    if (cubic) {
        track(r, (int32_t)cx1, (int32_t)cy1);
        track(r, (int32_t)cx2, (int32_t)cy2);
    }
}

static void close_shape(cs_run *r)
{
    if (r->first_x != r->x || r->first_y != r->y)
        vertex(r, 0, r->first_x, r->first_y, 0, 0, 0, 0);
}

static void move_to(cs_run *r, float dx, float dy)
{
    r->moved = 1;
    close_shape(r);
    r->first_x = r->x = r->x + dx;
    r->first_y = r->y = r->y + dy;
    vertex(r, 0, r->x, r->y, 0, 0, 0, 0);
}

// The reader would emit segments ahead of any contour's move.
static void require_move(cs_run *r)
{
    if (!r->moved)
        r->unsafe = 1;
}

static void line_to(cs_run *r, float dx, float dy)
{
    require_move(r);
    r->x += dx;
    r->y += dy;
    vertex(r, 0, r->x, r->y, 0, 0, 0, 0);
}

static void curve_to(cs_run *r, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3)
{
    require_move(r);
    float cx1 = r->x + dx1, cy1 = r->y + dy1;
    float cx2 = cx1 + dx2, cy2 = cy1 + dy2;
    r->x = cx2 + dx3;
    r->y = cy2 + dy3;
    vertex(r, 1, r->x, r->y, cx1, cy1, cx2, cy2);
}

// The Font DICT of the glyph, as the reader picks it from FDSelect; -1
// when none is picked.
static int32_t font_dict_of(const cs_run *r)
{
    const unsigned char *sel = r->t + r->info->cff.fdselect;
    uint32_t g = (uint32_t)r->glyph;
    if (sel[0] == fdselect_each)
        return sel[1 + g];
    uint32_t ranges = rd16(sel + 1), first = rd16(sel + 3);
    for (uint32_t i = 0; i < ranges; i++) {
        uint32_t fd = sel[5 + 3 * i], end = rd16(sel + 6 + 3 * i);
        if (g >= first && g < end)
            return (int32_t)fd;
        first = end;
    }
    return -1;
}

// The local subroutines, found on the first call as the reader finds them.
static void pick_subrs(cs_run *r)
{
    const font_check_cff *c = &r->info->cff;
    r->have_subrs = 1;
    if (!c->fdselect)
        return;
    int32_t fd = font_dict_of(r);
    bytes dict;
    if (fd < 0 || (uint32_t)fd >= c->fdarray.count || !entry_dict(r->t, &c->fdarray, (uint32_t)fd, &dict) ||
        !private_subrs(r->t, c->size, dict, &r->subrs))
        r->unsafe = 1;
}

// Enters subroutine v of idx; 0 when the reader stops there.
static int call(cs_run *r, const font_check_index *idx, int v)
{
    int32_t count = (int32_t)idx->count;
    int32_t n = v + (count >= 33900 ? 32768 : count >= 1240 ? 1131 : 107);
    if (r->depth >= max_call_depth || n < 0 || n >= count)
        return 0;
    span sub;
    if (!index_entry(r->t, idx, (uint32_t)n, &sub.pos, &sub.end)) {
        r->unsafe = 1;
        return 0;
    }
    if (sub.pos == sub.end)
        return 0;
    r->calls[r->depth++] = r->b;
    r->b = sub;
    return 1;
}

// Pushes the number that starts with b0; 0 when the stack is full.
static int push(cs_run *r, uint32_t b0)
{
    float f;
    if (b0 == 255) {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v = v << 8 | next_byte(r);
        f = (float)(int32_t)v / 0x10000;
    } else if (b0 == 28) {
        uint32_t hi = next_byte(r);
        f = (float)(int16_t)(hi << 8 | next_byte(r));
    } else if (b0 <= 246) {
        f = (float)((int32_t)b0 - 139);
    } else if (b0 <= 250) {
        f = (float)(((int32_t)b0 - 247) * 256 + (int32_t)next_byte(r) + 108);
    } else {
        f = (float)(-((int32_t)b0 - 251) * 256 - (int32_t)next_byte(r) - 108);
    }
    if (r->sp >= stack_size)
        return 0;
    r->s[r->sp++] = f;
    return 1;
}

static void alternating_lines(cs_run *r, int vertical)
{
    for (int i = 0; i < r->sp; i++, vertical = !vertical) {
        if (vertical)
            line_to(r, 0, r->s[i]);
        else
            line_to(r, r->s[i], 0);
    }
}

static void alternating_curves(cs_run *r, int vertical)
{
    const float *s = r->s;
    for (int i = 0; i + 3 < r->sp; i += 4, vertical = !vertical) {
        float last = r->sp - i == 5 ? s[i + 4] : 0.0f;
        if (vertical)
            curve_to(r, 0, s[i], s[i + 1], s[i + 2], s[i + 3], last);
        else
            curve_to(r, s[i], 0, s[i + 1], s[i + 2], last, s[i + 3]);
    }
}

static void same_direction_curves(cs_run *r, int horizontal)
{
    const float *s = r->s;
    int i = 0;
    float f = 0.0f;
    if (r->sp & 1)
        f = s[i++];
    for (; i + 3 < r->sp; i += 4, f = 0.0f) {
        if (horizontal)
            curve_to(r, s[i], f, s[i + 1], s[i + 2], s[i + 3], 0.0f);
        else
            curve_to(r, f, s[i], s[i + 1], s[i + 2], 0.0f, s[i + 3]);
    }
}

// The flex operators after the escape byte; 0 when the reader stops.
static int flex(cs_run *r, uint32_t op)
{
    const float *s = r->s;
    switch (op) {
    case 0x22:  // hflex
        if (r->sp < 7)
            return 0;
        curve_to(r, s[0], 0, s[1], s[2], s[3], 0);
        curve_to(r, s[4], 0, s[5], -s[2], s[6], 0);
        return 1;
    case 0x23:  // flex
        if (r->sp < 13)
            return 0;
        curve_to(r, s[0], s[1], s[2], s[3], s[4], s[5]);
        curve_to(r, s[6], s[7], s[8], s[9], s[10], s[11]);
        return 1;
    case 0x24:  // hflex1
        if (r->sp < 9)
            return 0;
        curve_to(r, s[0], s[1], s[2], s[3], s[4], 0);
        curve_to(r, s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
        return 1;
    case 0x25: {  // flex1
        if (r->sp < 11)
            return 0;
        float dx = s[0] + s[2] + s[4] + s[6] + s[8];
        float dy = s[1] + s[3] + s[5] + s[7] + s[9];
        float dx6 = s[10], dy6 = s[10];
        if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy))
            dy6 = -dy;
        else
            dx6 = -dx;
        curve_to(r, s[0], s[1], s[2], s[3], s[4], s[5]);
        curve_to(r, s[6], s[7], s[8], s[9], dx6, dy6);
        return 1;
    }
    default:
        return 0;
    }
}

// One operator or operand; 0 when the run ends there, successfully or not
// (*done tells which).
static int step(cs_run *r, int *done)
{
    const float *s = r->s;
    int clear = 1;
    uint32_t b0 = next_byte(r);
    switch (b0) {
    case 0x13:  // hintmask
    case 0x14:  // cntrmask
        if (r->in_header)
            r->maskbits += r->sp / 2;
        r->in_header = 0;
        {
            uint32_t skip = (uint32_t)(r->maskbits + 7) / 8;
            if (skip > r->b.end - r->b.pos) {  // the reader asserts on the seek
                r->unsafe = 1;
                return 0;
            }
            r->b.pos += skip;
        }
        break;
    case 0x01:  // hstem
    case 0x03:  // vstem
    case 0x12:  // hstemhm
    case 0x17:  // vstemhm
        r->maskbits += r->sp / 2;
        break;
    case 0x15:  // rmoveto
        r->in_header = 0;
        if (r->sp < 2)
            return 0;
        move_to(r, s[r->sp - 2], s[r->sp - 1]);
        break;
    case 0x04:  // vmoveto
        r->in_header = 0;
        if (r->sp < 1)
            return 0;
        move_to(r, 0, s[r->sp - 1]);
        break;
    case 0x16:  // hmoveto
        r->in_header = 0;
        if (r->sp < 1)
            return 0;
        move_to(r, s[r->sp - 1], 0);
        break;
    case 0x05:  // rlineto
        if (r->sp < 2)
            return 0;
        for (int i = 0; i + 1 < r->sp; i += 2)
            line_to(r, s[i], s[i + 1]);
        break;
    case 0x06:  // hlineto
    case 0x07:  // vlineto
        if (r->sp < 1)
            return 0;
        alternating_lines(r, b0 == 0x07);
        break;
    case 0x1e:  // vhcurveto
    case 0x1f:  // hvcurveto
        if (r->sp < 4)
            return 0;
        alternating_curves(r, b0 == 0x1e);
        break;
    case 0x08: {  // rrcurveto
        if (r->sp < 6)
            return 0;
        for (int i = 0; i + 5 < r->sp; i += 6)
            curve_to(r, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        break;
    }
    case 0x18: {  // rcurveline
        if (r->sp < 8)
            return 0;
        int i = 0;
        for (; i + 5 < r->sp - 2; i += 6)
            curve_to(r, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        if (i + 1 >= r->sp)
            return 0;
        line_to(r, s[i], s[i + 1]);
        break;
    }
    case 0x19: {  // rlinecurve
        if (r->sp < 8)
            return 0;
        int i = 0;
        for (; i + 1 < r->sp - 6; i += 2)
            line_to(r, s[i], s[i + 1]);
        if (i + 5 >= r->sp)
            return 0;
        curve_to(r, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        break;
    }
    case 0x1a:  // vvcurveto
    case 0x1b:  // hhcurveto
        if (r->sp < 4)
            return 0;
        same_direction_curves(r, b0 == 0x1b);
        break;
    case 0x0a:  // callsubr
    case 0x1d:  // callgsubr
        if (b0 == 0x0a && !r->have_subrs) {
            pick_subrs(r);
            if (r->unsafe)
                return 0;
        }
        if (r->sp < 1)
            return 0;
        if (!call(r, b0 == 0x0a ? &r->subrs : &r->info->cff.gsubrs, (int)s[--r->sp]))
            return 0;
        clear = 0;
        break;
    case 0x0b:  // return
        if (r->depth <= 0)
            return 0;
        r->b = r->calls[--r->depth];
        clear = 0;
        break;
    case 0x0e:  // endchar
        close_shape(r);
        *done = 1;
        return 0;
    case 0x0c:  // escape
        if (!flex(r, next_byte(r)))
            return 0;
        break;
    default:
        if (b0 != 255 && b0 != 28 && b0 < 32)
            return 0;
        if (!push(r, b0))
            return 0;
        clear = 0;
        break;
    }
    if (clear)
        r->sp = 0;
    return !r->unsafe;
}

int check_cff_glyph(const font_check_info *info, int glyph)
{
    const font_check_cff *c = &info->cff;
    if ((uint32_t)glyph >= c->charstrings.count)
        return 0;
    cs_run run;
    memset(&run, 0, sizeof run);
    cs_run *r = &run;
    r->info = info;
    r->t = info->data + c->start;
    r->glyph = glyph;
    r->in_header = 1;
    r->subrs = c->subrs;
    if (!index_entry(r->t, &c->charstrings, (uint32_t)glyph, &r->b.pos, &r->b.end))
        return 0;
    int done = 0;
    while (r->b.pos < r->b.end) {
        if (++r->steps > max_charstring_steps)
            return 0;
        if (!step(r, &done))
            break;
    }
    if (r->unsafe)
        return 0;
    // The box is reported only for a run that reached its end.
    return !done || box_fits(info, r->x0, r->y0, r->x1, r->y1);
}
