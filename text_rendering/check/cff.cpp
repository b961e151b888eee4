// CFF outlines. stb_truetype reads the CFF table through a buffer it sizes
// at 512 MB whatever the table's length, so every INDEX, DICT and charstring
// it will reach is followed here inside the table's real bounds. Its
// assertions fire on an INDEX offset size outside 1 to 4, an entry number
// past an INDEX's count, a DICT operand byte of 31 or 255 or a real number
// where it wants an integer, and a seek past its buffer.
//
//   INDEX                      read_index, cff_index_entry
//   DICT                       skip_operand, walk_dict, dict_ints, dict_ok
//   Private DICT, local subrs  cff_private_subrs, cff_entry_dict
//   The table                  fdselect_ok, check_fdarray, check_cff_file
#include "cff.h"

#include <string.h>

#include "big_endian.h"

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
// size, and its last offset, which gives its end. True when all of it lies
// inside the table.
static bool read_index(const unsigned char *t, uint32_t size, uint32_t pos, font_check_index *idx)
{
    if (!inside(pos, 2, size))
        return false;
    idx->pos = pos;
    idx->count = rd16(t + pos);
    idx->offset_size = 0;
    idx->end = pos + 2;
    if (idx->count == 0)
        return true;
    if (!inside(pos, 3, size))
        return false;
    idx->offset_size = t[pos + 2];
    if (idx->offset_size < 1 || idx->offset_size > 4)
        return false;
    uint64_t data = pos + 3 + (uint64_t)idx->offset_size * (idx->count + 1);
    if (data > size)
        return false;
    uint32_t last = read_offset(t + data - idx->offset_size, idx->offset_size);
    if (last < 1 || !inside(data - 1, last, size))
        return false;
    idx->end = (uint32_t)(data - 1 + last);
    return true;
}

// Offsets out of order or past the INDEX are refused: the reader's int
// arithmetic would not survive them in every case.
bool cff_index_entry(const unsigned char *t, const font_check_index *idx, uint32_t i, uint32_t *start,
                     uint32_t *end)
{
    uint32_t n = idx->offset_size;
    const unsigned char *offs = t + idx->pos + 3;
    uint32_t a = read_offset(offs + i * n, n), b = read_offset(offs + (i + 1) * n, n);
    uint32_t base = idx->pos + 2 + n * (idx->count + 1);
    if (a < 1 || a > b || (uint64_t)base + b > idx->end)
        return false;
    *start = base + a;
    *end = base + b;
    return true;
}

// --- DICT ----------------------------------------------------------------

// Skips the operand at *pos; false at an operand byte the reader asserts on.
static bool skip_operand(cff_bytes d, uint32_t *pos)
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
        return true;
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
        return false;
    // Past the end the reader reads zeros and stays put.
    *pos = *pos + len < d.len ? *pos + len : d.len;
    return true;
}

// Walks the DICT the way the reader looks a key up. With key -1 it walks
// to the end; false when an operand byte would make the reader assert.
// *found tells whether key's operands were met and *ops holds them.
static bool walk_dict(cff_bytes d, int key, bool *found, cff_bytes *ops)
{
    uint32_t pos = 0;
    *found = false;
    while (pos < d.len) {
        uint32_t start = pos;
        while (pos < d.len && d.p[pos] >= 28)
            if (!skip_operand(d, &pos))
                return false;
        uint32_t stop = pos;
        int op = pos < d.len ? d.p[pos++] : 0;
        if (op == 12)
            op = (pos < d.len ? d.p[pos++] : 0) | 0x100;
        if (op == key) {
            *found = true;
            *ops = cff_bytes{d.p + start, stop - start};
            return true;
        }
    }
    return true;
}

// The reader's integer operand at *pos, wrapped to 32 bits as it does.
static uint32_t read_int(cff_bytes d, uint32_t *pos)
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
// where the DICT has fewer; false when the reader would meet a real number.
static bool dict_ints(cff_bytes d, int key, int count, uint32_t *out)
{
    bool found;
    cff_bytes ops;
    if (!walk_dict(d, key, &found, &ops))
        return false;
    if (!found)
        return true;
    uint32_t pos = 0;
    for (int i = 0; i < count && pos < ops.len; i++) {
        if (ops.p[pos] == 30)
            return false;
        out[i] = read_int(ops, &pos);
    }
    return true;
}

// A DICT the reader may search for any key.
static bool dict_ok(cff_bytes d)
{
    bool found;
    cff_bytes ops;
    return walk_dict(d, -1, &found, &ops);
}

// --- Private DICT and local subroutines ----------------------------------

bool cff_private_subrs(const unsigned char *t, uint32_t size, cff_bytes dict, font_check_index *subrs)
{
    memset(subrs, 0, sizeof *subrs);
    uint32_t loc[2] = {0, 0};  // size, offset
    if (!dict_ints(dict, dict_private, 2, loc))
        return false;
    if (!loc[0] || !loc[1])
        return true;
    if (!inside(loc[1], loc[0], size))
        return false;
    cff_bytes priv = {t + loc[1], loc[0]};
    uint32_t subrs_off = 0;
    if (!dict_ok(priv) || !dict_ints(priv, dict_subrs, 1, &subrs_off))
        return false;
    if (!subrs_off)
        return true;
    uint32_t at = loc[1] + subrs_off;  // the reader's 32-bit sum
    return at < size && read_index(t, size, at, subrs);
}

bool cff_entry_dict(const unsigned char *t, const font_check_index *idx, uint32_t i, cff_bytes *d)
{
    uint32_t start, end;
    if (!cff_index_entry(t, idx, i, &start, &end))
        return false;
    *d = cff_bytes{t + start, end - start};
    return true;
}

// --- The table -----------------------------------------------------------

// FDSelect in a format the reader knows, inside the table for every glyph.
static bool fdselect_ok(const unsigned char *t, uint32_t size, uint32_t at, uint32_t glyphs)
{
    if (at >= size)
        return false;
    switch (t[at]) {
    case fdselect_each:
        return inside(at, 1ull + glyphs, size);
    case fdselect_ranges:
        return inside(at, 3, size) && inside(at, 5ull + 3ull * rd16(t + at + 1), size);
    default:
        return false;
    }
}

// A CID-keyed font: every Font DICT and what it leads to.
static bool check_fdarray(const unsigned char *t, uint32_t size, font_check_cff *c, uint32_t fdarray_off,
                          uint32_t fdselect_off)
{
    if (!fdselect_off || fdarray_off >= size || !read_index(t, size, fdarray_off, &c->fdarray) ||
        c->fdarray.count == 0)
        return false;
    c->fdselect = fdselect_off;
    if (!fdselect_ok(t, size, fdselect_off, c->charstrings.count))
        return false;
    for (uint32_t i = 0; i < c->fdarray.count; i++) {
        cff_bytes fd;
        font_check_index subrs;
        if (!cff_entry_dict(t, &c->fdarray, i, &fd) || !dict_ok(fd) || !cff_private_subrs(t, size, fd, &subrs))
            return false;
    }
    return true;
}

bool check_cff_file(font_check_info *info, uint32_t start, uint32_t size)
{
    font_check_cff *c = &info->cff;
    c->start = start;
    c->size = size;
    const unsigned char *t = info->data + start;
    if (size < 3)
        return false;

    // Header, then the name, Top DICT, string and global subroutine INDEXes
    // one after another.
    font_check_index names, top, strings;
    if (!read_index(t, size, t[2], &names) || !read_index(t, size, names.end, &top) || top.count == 0 ||
        !read_index(t, size, top.end, &strings) || !read_index(t, size, strings.end, &c->gsubrs))
        return false;

    cff_bytes dict;
    uint32_t charstrings = 0, type = 2, fdarray = 0, fdselect = 0;
    if (!cff_entry_dict(t, &top, 0, &dict) || !dict_ok(dict) || !dict_ints(dict, dict_charstrings, 1, &charstrings) ||
        !dict_ints(dict, dict_charstring_type, 1, &type) || !dict_ints(dict, dict_fdarray, 1, &fdarray) ||
        !dict_ints(dict, dict_fdselect, 1, &fdselect) || !cff_private_subrs(t, size, dict, &c->subrs))
        return false;
    if (type != 2 || charstrings == 0 || charstrings >= size || !read_index(t, size, charstrings, &c->charstrings))
        return false;
    if (fdarray)
        return check_fdarray(t, size, c, fdarray, fdselect);
    return true;
}
