/*
 * Turns the requested characters into one sorted list of distinct code points. bake_read_chars
 * picks the route by the first character: a leading '@' loads a file and decodes its text,
 * anything else is split at commas and parsed item by item. Both routes clear the output first,
 * append in input order and sort only at the end, so after a failure the list may hold a partial,
 * unsorted result.
 */
#include "code_points.h"

#include <string.h>

#include <algorithm>

#include "input_file.h"
#include "utf8.h"

static const uint32_t replacement_character = 0xFFFD;
static const char replacement_utf8[] = "\xEF\xBF\xBD";

// std::unique drops only adjacent repeats, so the sort has to come first.
static void sort_distinct(std::vector<uint32_t> *codes)
{
    std::sort(codes->begin(), codes->end());
    codes->erase(std::unique(codes->begin(), codes->end()), codes->end());
}

// Strips spaces and tabs only; a line break stays and makes the number parser fail.
static std::string trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// One CODE, decimal, 0x or U+ hexadecimal, at most bake_max_code_point.
static bool parse_code(const std::string &text, uint32_t *code)
{
    std::string digits = trimmed(text);
    int base = 10;
    // The prefix counts only with something after it: a bare "0x" stays decimal and fails at the
    // 'x'.
    if (digits.size() > 2 && (digits.compare(0, 2, "0x") == 0 || digits.compare(0, 2, "0X") == 0 ||
                              digits.compare(0, 2, "U+") == 0 || digits.compare(0, 2, "u+") == 0)) {
        digits = digits.substr(2);
        base = 16;
    }
    // Eight digits, leading zeros included, keep v far below the 64-bit limit, so the loop cannot
    // overflow before the range check.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint64_t v = 0;
    for (char ch : digits) {
        int d = ch >= '0' && ch <= '9'             ? ch - '0'
                : base == 16 && ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : base == 16 && ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                   : -1;
        if (d < 0)
            return false;
        // For "0x41" v goes from 4 to 4 * 16 + 1 = 65.
        v = v * (uint64_t)base + (uint64_t)d;
    }
    if (v > bake_max_code_point)
        return false;
    *code = (uint32_t)v;
    return true;
}

static bool parse_item(const std::string &item, std::vector<uint32_t> *codes, std::string *error)
{
    size_t dash = item.find('-');
    uint32_t first = 0, last = 0;
    // A single code becomes a range of one. The split is at the first dash, so "1-2-3" fails on
    // its second half "2-3", and "-5" on its empty first half.
    bool ok = dash == std::string::npos
                  ? parse_code(item, &first) && (last = first, true)
                  : parse_code(item.substr(0, dash), &first) && parse_code(item.substr(dash + 1), &last);
    if (!ok) {
        *error = "bad code point or range '" + trimmed(item) + "' (numbers 0 to 0x10FFFF, ranges A-B)";
        return false;
    }
    if (first > last) {
        *error = "inverted range '" + trimmed(item) + "'";
        return false;
    }
    for (uint64_t c = first; c <= last; c++)
        codes->push_back((uint32_t)c);
    return true;
}

bool bake_parse_ranges(const std::string &ranges, bake_code_points *out, std::string *error)
{
    out->codes.clear();
    out->invalid_bytes = 0;
    if (trimmed(ranges).empty()) {
        *error = "empty list of code points";
        return false;
    }
    size_t start = 0;
    for (;;) {
        size_t comma = ranges.find(',', start);
        std::string item = ranges.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // This also catches a trailing comma: after "65," start equals the length and the last
        // item is empty.
        if (trimmed(item).empty()) {
            *error = "empty item in the list of code points '" + ranges + "'";
            return false;
        }
        if (!parse_item(item, &out->codes, error))
            return false;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    sort_distinct(&out->codes);
    return true;
}

void bake_code_points_of_text(const std::string &text, bake_code_points *out)
{
    out->codes.clear();
    out->invalid_bytes = 0;
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        uint_least32_t cp = 0;
        size_t n = utf8_decode(p, left, &cp);
        // U+FFFD alone is ambiguous, as it stands for undecodable bytes but may also be in the
        // text. Only the real character has the bytes EF BF BD.
        bool stored_replacement = n == 3 && memcmp(p, replacement_utf8, 3) == 0;
        if (cp == replacement_character && !stored_replacement)
            out->invalid_bytes += n;
        else
            out->codes.push_back((uint32_t)cp);
        // The loop ends only if utf8_decode consumes at least one byte and no more than left.
        p += n;
        left -= n;
    }
    sort_distinct(&out->codes);
}

bool bake_read_chars(const std::string &chars, bake_code_points *out, std::string *error)
{
    if (chars.empty() || chars[0] != '@')
        return bake_parse_ranges(chars, out, error);
    std::string path = chars.substr(1);
    std::string text;
    if (!input_file_read(path, "code point file", &text, error))
        return false;
    if (text.size() > bake_max_chars_file) {
        *error = path + " is larger than 64 MiB";
        return false;
    }
    bake_code_points_of_text(text, out);
    // Reached for an empty file and for one made up wholly of invalid bytes.
    if (out->codes.empty()) {
        *error = path + " holds no valid UTF-8 code point";
        return false;
    }
    return true;
}
