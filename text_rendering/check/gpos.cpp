// GPOS pair adjustments, checked as the reader reaches them.
//
//   Value records   value_record_size, pair_value_sizes
//   Coverage        check_coverage (formats 1 and 2, largest index)
//   ClassDef        check_class_def (formats 1 and 2)
//   PairPos         check_pair_glyphs (format 1), check_pair_classes (format 2)
//   Lookup list     check_pair_lookup, check_gpos
#include "gpos.h"

#include "big_endian.h"

// Bound on lookups, subtables, pair sets and Coverage ranges visited: the
// reader walks every lookup and every pair subtable on each kerning call,
// so this also bounds a call's work. The installed fonts need well under a
// hundred; a table past it is treated as damaged.
static const uint32_t max_gpos_steps = 1 << 16;

enum { lookup_pair_adjustment = 2, value_x_advance = 4 };

typedef struct gpos_walk {
    const unsigned char *t;  // the table
    uint32_t len;
    uint32_t steps;
} gpos_walk;

// One more unit of work; false past the bound.
static bool step(gpos_walk *w)
{
    return ++w->steps <= max_gpos_steps;
}

// --- Value records -------------------------------------------------------

// Bytes of a value record: two for each of the eight defined fields whose
// bit is set. False for reserved bits, which no intact font sets.
static bool value_record_size(uint32_t format, uint32_t *bytes)
{
    if (format & 0xFF00u)
        return false;
    uint32_t fields = 0;
    for (uint32_t f = format; f; f >>= 1)
        fields += f & 1;
    *bytes = 2 * fields;
    return true;
}

// The value formats of a PairPos subtable at p and their records' sizes.
static bool pair_value_sizes(const unsigned char *p, uint32_t *first, uint32_t *second)
{
    return value_record_size(rd16(p + 4), first) && value_record_size(rd16(p + 6), second);
}

// --- Coverage ------------------------------------------------------------

// The Coverage at `at`; *largest gets the largest coverage index the reader
// can return from it, -1 when none. Other formats give the reader -1 for
// every glyph and are not read further.
static bool check_coverage(gpos_walk *w, uint32_t at, int64_t *largest)
{
    *largest = -1;
    if (!inside(at, 4, w->len))
        return false;
    const unsigned char *c = w->t + at;
    uint32_t count = rd16(c + 2);
    switch (rd16(c)) {
    case 1:  // sorted glyphs: the index is the place found
        if (!inside(at + 4, 2ull * count, w->len))
            return false;
        *largest = (int64_t)count - 1;
        return true;
    case 2:  // ranges: start, end, coverage index of start
        if (!inside(at + 4, 6ull * count, w->len))
            return false;
        for (uint32_t i = 0; i < count; i++) {
            if (!step(w))
                return false;
            const unsigned char *r = c + 4 + 6 * i;
            uint32_t start = rd16(r), end = rd16(r + 2), first = rd16(r + 4);
            if (start <= end && (int64_t)first + (end - start) > *largest)
                *largest = (int64_t)first + (end - start);
        }
        return true;
    default:
        return true;
    }
}

// --- ClassDef ------------------------------------------------------------

// Any format the reader does not know gives it class -1, and kerning 0.
static bool check_class_def(const gpos_walk *w, uint32_t at)
{
    if (!inside(at, 2, w->len))
        return false;
    const unsigned char *c = w->t + at;
    switch (rd16(c)) {
    case 1:  // first glyph, glyph count, a class for each
        return inside(at, 6, w->len) && inside(at + 6, 2ull * rd16(c + 4), w->len);
    case 2:  // ranges: start, end, class
        return inside(at, 4, w->len) && inside(at + 4, 6ull * rd16(c + 2), w->len);
    default:
        return true;
    }
}

// --- PairPos -------------------------------------------------------------

// Format 1: value formats, pair set count, an offset for each set; each set
// a count of (second glyph, value 1, value 2) records. The reader fetches
// the offset of the set at the coverage index before comparing that index
// with the count.
static bool check_pair_glyphs(gpos_walk *w, uint32_t at, int64_t largest_index)
{
    if (!inside(at, 10, w->len))
        return false;
    const unsigned char *p = w->t + at;
    uint32_t first_size, second_size;
    if (!pair_value_sizes(p, &first_size, &second_size))
        return false;
    uint64_t record = 2ull + first_size + second_size;
    uint32_t sets = rd16(p + 8);
    if (!inside(at + 10, 2ull * sets, w->len) || largest_index >= (int64_t)sets)
        return false;
    for (uint32_t i = 0; i < sets; i++) {
        if (!step(w))
            return false;
        uint32_t set = at + rd16(p + 10 + 2 * i);
        if (!inside(set, 2, w->len) || !inside(set + 2, record * rd16(w->t + set), w->len))
            return false;
    }
    return true;
}

// Format 2: value formats, two ClassDefs, the class counts, then a record
// for every pair of classes. The reader compares both classes with the
// counts before indexing the matrix.
static bool check_pair_classes(const gpos_walk *w, uint32_t at)
{
    if (!inside(at, 16, w->len))
        return false;
    const unsigned char *p = w->t + at;
    uint32_t first_size, second_size;
    if (!pair_value_sizes(p, &first_size, &second_size))
        return false;
    if (!check_class_def(w, at + rd16(p + 8)) || !check_class_def(w, at + rd16(p + 10)))
        return false;
    uint64_t records = (uint64_t)rd16(p + 12) * rd16(p + 14);
    return inside(at + 16, records * (first_size + second_size), w->len);
}

// A pair adjustment subtable: format and Coverage are read for every
// format; formats other than 1 and 2 give kerning 0 after that.
static bool check_pair_subtable(gpos_walk *w, uint32_t at)
{
    if (!inside(at, 4, w->len))
        return false;
    const unsigned char *p = w->t + at;
    int64_t largest_index;
    if (!check_coverage(w, at + rd16(p + 2), &largest_index))
        return false;
    switch (rd16(p)) {
    case 1:
        return check_pair_glyphs(w, at, largest_index);
    case 2:
        return check_pair_classes(w, at);
    default:
        return true;
    }
}

// --- Lookup list ---------------------------------------------------------

static const uint32_t gpos_header_size = 10;
static const uint32_t gpos_lookup_list = 8;   // u16 offset in the header
static const uint32_t lookup_header_size = 6;  // type, flags, subtable count

// The lookup at `at`: its header for every type, its subtables for type 2.
static bool check_lookup(gpos_walk *w, uint32_t at)
{
    if (!step(w) || !inside(at, lookup_header_size, w->len))
        return false;
    const unsigned char *l = w->t + at;
    if (rd16(l) != lookup_pair_adjustment)
        return true;
    uint32_t subtables = rd16(l + 4);
    if (!inside(at + lookup_header_size, 2ull * subtables, w->len))
        return false;
    for (uint32_t i = 0; i < subtables; i++)
        if (!step(w) || !check_pair_subtable(w, at + rd16(l + lookup_header_size + 2 * i)))
            return false;
    return true;
}

bool check_gpos(const unsigned char *data, sfnt_table gpos)
{
    if (!gpos.off)
        return true;
    gpos_walk w = {data + gpos.off, gpos.len, 0};
    if (!inside(0, 4, w.len))
        return false;
    if (rd16(w.t) != 1 || rd16(w.t + 2) != 0)
        return true;  // the reader reads only version 1.0
    if (w.len < gpos_header_size)
        return false;
    uint32_t list = rd16(w.t + gpos_lookup_list);
    if (!inside(list, 2, w.len))
        return false;
    uint32_t lookups = rd16(w.t + list);
    if (!inside(list + 2, 2ull * lookups, w.len))
        return false;
    for (uint32_t i = 0; i < lookups; i++)
        if (!check_lookup(&w, list + rd16(w.t + list + 2 + 2 * i)))
            return false;
    return true;
}
