/*
 * Looks up one name in a font held in memory and returns it as UTF-8. font_name_read finds the
 * name table through the table directory, ranks each matching record with preference, and converts
 * the text of the best one. Reads of numbers go through u16_at and u32_at, which refuse positions
 * outside their view, so a truncated font ends in failure or an empty string instead of a read
 * past the end.
 */
#include "font_name.h"

#include <string.h>

namespace {

// Borrows the bytes without owning them; the font data must outlive every view into it.
struct byte_view {
    const unsigned char *data;
    uint32_t size;
};

// Big-endian: bytes 04 09 give 0x0409. With pos in 64 bits, pos + 2 does not wrap for offsets
// built from the file's own fields.
bool u16_at(byte_view v, uint64_t pos, uint16_t *out)
{
    if (pos + 2 > v.size)
        return false;
    *out = (uint16_t)(v.data[pos] << 8 | v.data[pos + 1]);
    return true;
}

bool u32_at(byte_view v, uint64_t pos, uint32_t *out)
{
    uint16_t hi = 0, lo = 0;
    if (!u16_at(v, pos, &hi) || !u16_at(v, pos + 2, &lo))
        return false;
    *out = (uint32_t)hi << 16 | lo;
    return true;
}

// The name table's place in the file, from the table directory.
bool find_name_table(byte_view file, byte_view *table)
{
    uint16_t tables = 0;
    if (!u16_at(file, 4, &tables))
        return false;
    for (uint32_t i = 0; i < tables; i++) {
        // Directory entries of 16 bytes follow a 12-byte header, so entry 2 starts at 44. The size
        // check must precede memcmp, which has no bound of its own.
        uint64_t entry = 12 + 16 * (uint64_t)i;
        uint32_t offset = 0, length = 0;
        if (entry + 16 > file.size)
            return false;
        if (memcmp(file.data + entry, "name", 4) != 0)
            continue;
        // The sum is taken in 64 bits, since two large 32-bit values could wrap and pass.
        if (!u32_at(file, entry + 8, &offset) || !u32_at(file, entry + 12, &length) ||
            (uint64_t)offset + length > file.size)
            return false;
        *table = byte_view{file.data + offset, length};
        return true;
    }
    return false;
}

// Picks one to four bytes by the size of cp: 0xE9 becomes C3 A9.
void append_utf8(std::string *out, uint32_t cp)
{
    if (cp < 0x80) {
        out->push_back((char)cp);
    } else if (cp < 0x800) {
        out->push_back((char)(0xC0 | cp >> 6));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back((char)(0xE0 | cp >> 12));
        out->push_back((char)(0x80 | (cp >> 6 & 0x3F)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    } else {
        out->push_back((char)(0xF0 | cp >> 18));
        out->push_back((char)(0x80 | (cp >> 12 & 0x3F)));
        out->push_back((char)(0x80 | (cp >> 6 & 0x3F)));
        out->push_back((char)(0x80 | (cp & 0x3F)));
    }
}

std::string from_utf16be(byte_view s)
{
    const uint32_t replacement = 0xFFFD;
    std::string out;
    // An odd last byte is ignored.
    for (uint32_t i = 0; i + 1 < s.size; i += 2) {
        uint32_t unit = (uint32_t)(s.data[i] << 8 | s.data[i + 1]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < s.size) {
            uint32_t low = (uint32_t)(s.data[i + 2] << 8 | s.data[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step then
                // skips the low half; without a valid low half only the first unit is replaced and
                // the next is read on its own.
                append_utf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(&out, unit >= 0xD800 && unit < 0xE000 ? replacement : unit);
    }
    return out;
}

std::string from_mac_roman(byte_view s)
{
    std::string out;
    for (uint32_t i = 0; i < s.size; i++)
        out.push_back(s.data[i] < 0x80 ? (char)s.data[i] : '?');
    return out;
}

// Lower is better; -1 for a record that cannot be decoded.
int preference(uint16_t platform, uint16_t encoding, uint16_t language)
{
    if (platform == 3 && (encoding == 1 || encoding == 10))
        return language == 0x409 ? 0 : 1;
    if (platform == 0)
        return 2;
    if (platform == 1 && encoding == 0)
        return 3;
    return -1;
}

}  // namespace

std::string font_name_read(const unsigned char *data, uint32_t size, uint16_t name_id)
{
    byte_view table = {nullptr, 0};
    uint16_t count = 0, strings = 0;
    if (!data || !find_name_table(byte_view{data, size}, &table) || !u16_at(table, 2, &count) ||
        !u16_at(table, 4, &strings))
        return "";
    int best = -1;
    byte_view best_text = {nullptr, 0};
    bool best_utf16 = false;
    for (uint32_t i = 0; i < count; i++) {
        uint64_t rec = 6 + 12 * (uint64_t)i;
        uint16_t platform, encoding, language, id, length, offset;
        // A record cut off by the table's end stops the search but keeps the best one found so
        // far.
        if (!u16_at(table, rec, &platform) || !u16_at(table, rec + 2, &encoding) ||
            !u16_at(table, rec + 4, &language) || !u16_at(table, rec + 6, &id) ||
            !u16_at(table, rec + 8, &length) || !u16_at(table, rec + 10, &offset))
            break;
        int rank = preference(platform, encoding, language);
        uint64_t start = (uint64_t)strings + offset;
        // Text must lie inside the name table, not merely the file. Among records of equal rank
        // the first wins.
        if (id != name_id || rank < 0 || start + length > table.size || (best >= 0 && rank >= best))
            continue;
        best = rank;
        best_text = byte_view{table.data + start, length};
        // Of the platforms that preference accepts, only 1 is not UTF-16.
        best_utf16 = platform != 1;
    }
    if (best < 0)
        return "";
    return best_utf16 ? from_utf16be(best_text) : from_mac_roman(best_text);
}
