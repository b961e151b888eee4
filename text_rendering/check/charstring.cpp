// The charstring check: one glyph's Type 2 charstring run the way the reader
// runs it for stbtt_GetGlyphShape and stbtt_GetGlyphBox, subroutines, hint
// masks and the pen included, so that every byte it reads lies inside its
// charstring or subroutine and every coordinate it stores fits.
//
//   The run          cs_run, next_byte
//   The pen          track, fits, vertex, close_shape, move_to, line_to, curve_to
//   Subroutines      font_dict_of, pick_subrs, call
//   Operands         push
//   Operators        alternating_lines, alternating_curves, same_direction_curves,
//                    flex, step
//   The glyph        check_cff_glyph
#include "charstring.h"

#include <string.h>

#include "big_endian.h"
#include "cff.h"
#include "check_limits.h"

// Bound on the operators and operands one glyph's charstring, subroutines
// included, may run through. Subroutine calls nest only ten deep but may
// repeat, so the reader's time is otherwise exponential in the nesting.
static const uint32_t max_charstring_steps = 1 << 16;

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
    int maskbits;
    bool in_header, have_subrs;
    font_check_index subrs;
    uint32_t steps;
    float x, y, first_x, first_y;
    int32_t vertices;
    int32_t x0, y0, x1, y1;  // the box the reader reports
    bool started;
    bool moved;   // a moveto came first: drawing before one is refused
    bool unsafe;  // the reader would leave its data or assert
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
    r->started = true;
}

// The reader converts the pen's floats to int and then to 16 bits.
static bool fits(float v)
{
    return v > (float)check_coord_min - 1.0f && v < (float)check_coord_max + 1.0f;
}

// One vertex; for a cubic curve the two control points count too.
static void vertex(cs_run *r, bool cubic, float x, float y, float cx1, float cy1, float cx2, float cy2)
{
    if (!fits(x) || !fits(y) || (cubic && (!fits(cx1) || !fits(cy1) || !fits(cx2) || !fits(cy2))) ||
        ++r->vertices > check_max_vertices) {
        r->unsafe = true;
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
        vertex(r, false, r->first_x, r->first_y, 0, 0, 0, 0);
}

static void move_to(cs_run *r, float dx, float dy)
{
    r->moved = true;
    close_shape(r);
    r->first_x = r->x = r->x + dx;
    r->first_y = r->y = r->y + dy;
    vertex(r, false, r->x, r->y, 0, 0, 0, 0);
}

// The reader would emit segments ahead of any contour's move.
static void require_move(cs_run *r)
{
    if (!r->moved)
        r->unsafe = true;
}

static void line_to(cs_run *r, float dx, float dy)
{
    require_move(r);
    r->x += dx;
    r->y += dy;
    vertex(r, false, r->x, r->y, 0, 0, 0, 0);
}

static void curve_to(cs_run *r, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3)
{
    require_move(r);
    float cx1 = r->x + dx1, cy1 = r->y + dy1;
    float cx2 = cx1 + dx2, cy2 = cy1 + dy2;
    r->x = cx2 + dx3;
    r->y = cy2 + dy3;
    vertex(r, true, r->x, r->y, cx1, cy1, cx2, cy2);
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
    r->have_subrs = true;
    if (!c->fdselect)
        return;
    int32_t fd = font_dict_of(r);
    cff_bytes dict;
    if (fd < 0 || (uint32_t)fd >= c->fdarray.count || !cff_entry_dict(r->t, &c->fdarray, (uint32_t)fd, &dict) ||
        !cff_private_subrs(r->t, c->size, dict, &r->subrs))
        r->unsafe = true;
}

// Enters subroutine v of idx; false when the reader stops there.
static bool call(cs_run *r, const font_check_index *idx, int v)
{
    int32_t count = (int32_t)idx->count;
    int32_t n = v + (count >= 33900 ? 32768 : count >= 1240 ? 1131 : 107);
    if (r->depth >= max_call_depth || n < 0 || n >= count)
        return false;
    span sub;
    if (!cff_index_entry(r->t, idx, (uint32_t)n, &sub.pos, &sub.end)) {
        r->unsafe = true;
        return false;
    }
    if (sub.pos == sub.end)
        return false;
    r->calls[r->depth++] = r->b;
    r->b = sub;
    return true;
}

// Pushes the number that starts with b0; false when the stack is full.
static bool push(cs_run *r, uint32_t b0)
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
        return false;
    r->s[r->sp++] = f;
    return true;
}

static void alternating_lines(cs_run *r, bool vertical)
{
    for (int i = 0; i < r->sp; i++, vertical = !vertical) {
        if (vertical)
            line_to(r, 0, r->s[i]);
        else
            line_to(r, r->s[i], 0);
    }
}

static void alternating_curves(cs_run *r, bool vertical)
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

static void same_direction_curves(cs_run *r, bool horizontal)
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

// The flex operators after the escape byte; false when the reader stops.
static bool flex(cs_run *r, uint32_t op)
{
    const float *s = r->s;
    switch (op) {
    case 0x22:  // hflex
        if (r->sp < 7)
            return false;
        curve_to(r, s[0], 0, s[1], s[2], s[3], 0);
        curve_to(r, s[4], 0, s[5], -s[2], s[6], 0);
        return true;
    case 0x23:  // flex
        if (r->sp < 13)
            return false;
        curve_to(r, s[0], s[1], s[2], s[3], s[4], s[5]);
        curve_to(r, s[6], s[7], s[8], s[9], s[10], s[11]);
        return true;
    case 0x24:  // hflex1
        if (r->sp < 9)
            return false;
        curve_to(r, s[0], s[1], s[2], s[3], s[4], 0);
        curve_to(r, s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
        return true;
    case 0x25: {  // flex1
        if (r->sp < 11)
            return false;
        float dx = s[0] + s[2] + s[4] + s[6] + s[8];
        float dy = s[1] + s[3] + s[5] + s[7] + s[9];
        float dx6 = s[10], dy6 = s[10];
        if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy))
            dy6 = -dy;
        else
            dx6 = -dx;
        curve_to(r, s[0], s[1], s[2], s[3], s[4], s[5]);
        curve_to(r, s[6], s[7], s[8], s[9], dx6, dy6);
        return true;
    }
    default:
        return false;
    }
}

// One operator or operand; false when the run ends there, successfully or
// not (*done tells which).
static bool step(cs_run *r, bool *done)
{
    const float *s = r->s;
    bool clear = true;
    uint32_t b0 = next_byte(r);
    switch (b0) {
    case 0x13:  // hintmask
    case 0x14:  // cntrmask
        if (r->in_header)
            r->maskbits += r->sp / 2;
        r->in_header = false;
        {
            uint32_t skip = (uint32_t)(r->maskbits + 7) / 8;
            if (skip > r->b.end - r->b.pos) {  // the reader asserts on the seek
                r->unsafe = true;
                return false;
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
        r->in_header = false;
        if (r->sp < 2)
            return false;
        move_to(r, s[r->sp - 2], s[r->sp - 1]);
        break;
    case 0x04:  // vmoveto
        r->in_header = false;
        if (r->sp < 1)
            return false;
        move_to(r, 0, s[r->sp - 1]);
        break;
    case 0x16:  // hmoveto
        r->in_header = false;
        if (r->sp < 1)
            return false;
        move_to(r, s[r->sp - 1], 0);
        break;
    case 0x05:  // rlineto
        if (r->sp < 2)
            return false;
        for (int i = 0; i + 1 < r->sp; i += 2)
            line_to(r, s[i], s[i + 1]);
        break;
    case 0x06:  // hlineto
    case 0x07:  // vlineto
        if (r->sp < 1)
            return false;
        alternating_lines(r, b0 == 0x07);
        break;
    case 0x1e:  // vhcurveto
    case 0x1f:  // hvcurveto
        if (r->sp < 4)
            return false;
        alternating_curves(r, b0 == 0x1e);
        break;
    case 0x08: {  // rrcurveto
        if (r->sp < 6)
            return false;
        for (int i = 0; i + 5 < r->sp; i += 6)
            curve_to(r, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        break;
    }
    case 0x18: {  // rcurveline
        if (r->sp < 8)
            return false;
        int i = 0;
        for (; i + 5 < r->sp - 2; i += 6)
            curve_to(r, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        if (i + 1 >= r->sp)
            return false;
        line_to(r, s[i], s[i + 1]);
        break;
    }
    case 0x19: {  // rlinecurve
        if (r->sp < 8)
            return false;
        int i = 0;
        for (; i + 1 < r->sp - 6; i += 2)
            line_to(r, s[i], s[i + 1]);
        if (i + 5 >= r->sp)
            return false;
        curve_to(r, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        break;
    }
    case 0x1a:  // vvcurveto
    case 0x1b:  // hhcurveto
        if (r->sp < 4)
            return false;
        same_direction_curves(r, b0 == 0x1b);
        break;
    case 0x0a:  // callsubr
    case 0x1d:  // callgsubr
        if (b0 == 0x0a && !r->have_subrs) {
            pick_subrs(r);
            if (r->unsafe)
                return false;
        }
        if (r->sp < 1)
            return false;
        if (!call(r, b0 == 0x0a ? &r->subrs : &r->info->cff.gsubrs, (int)s[--r->sp]))
            return false;
        clear = false;
        break;
    case 0x0b:  // return
        if (r->depth <= 0)
            return false;
        r->b = r->calls[--r->depth];
        clear = false;
        break;
    case 0x0e:  // endchar
        close_shape(r);
        *done = true;
        return false;
    case 0x0c:  // escape
        if (!flex(r, next_byte(r)))
            return false;
        break;
    default:
        if (b0 != 255 && b0 != 28 && b0 < 32)
            return false;
        if (!push(r, b0))
            return false;
        clear = false;
        break;
    }
    if (clear)
        r->sp = 0;
    return !r->unsafe;
}

bool check_cff_glyph(const font_check_info *info, int glyph)
{
    const font_check_cff *c = &info->cff;
    if ((uint32_t)glyph >= c->charstrings.count)
        return false;
    cs_run run;
    memset(&run, 0, sizeof run);
    cs_run *r = &run;
    r->info = info;
    r->t = info->data + c->start;
    r->glyph = glyph;
    r->in_header = true;
    r->subrs = c->subrs;
    if (!cff_index_entry(r->t, &c->charstrings, (uint32_t)glyph, &r->b.pos, &r->b.end))
        return false;
    bool done = false;
    while (r->b.pos < r->b.end) {
        if (++r->steps > max_charstring_steps)
            return false;
        if (!step(r, &done))
            break;
    }
    if (r->unsafe)
        return false;
    // The box is reported only for a run that reached its end.
    return !done || box_fits(info, r->x0, r->y0, r->x1, r->y1);
}
