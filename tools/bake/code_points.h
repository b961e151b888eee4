// The code points a bake asks for: a list of numbers and ranges, or every
// code point of a UTF-8 text file.
//
//   RANGES  := ITEM ("," ITEM)*
//   ITEM    := CODE | CODE "-" CODE      (inclusive, first <= last)
//   CODE    := decimal | 0xHEX | U+HEX   (at most 0x10FFFF)
//   @PATH   := the code points of the file's text, in UTF-8
//
// The result is sorted and free of repeats, so a bake's glyph order is fixed
// by the set alone. Invalid UTF-8 in a file is not an error: every byte that
// is not part of a valid sequence is counted and skipped.
#ifndef CODE_POINTS_H
#define CODE_POINTS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

static const uint32_t bake_max_code_point = 0x10FFFF;
static const size_t bake_max_chars_file = 64u << 20;  // bytes

struct bake_code_points {
    std::vector<uint32_t> codes;  // ascending, distinct
    size_t invalid_bytes = 0;     // of a @file: bytes outside valid UTF-8
};

// Parses RANGES: true, or false with *error set to one line.
bool bake_parse_ranges(const std::string &ranges, bake_code_points *out, std::string *error);

// The code points of UTF-8 text, counting the bytes that are not valid
// UTF-8 (a stored U+FFFD is valid and kept).
void bake_code_points_of_text(const std::string &text, bake_code_points *out);

// RANGES or @PATH: true, or false with *error naming what is wrong (a file
// that is missing, unreadable, larger than bake_max_chars_file or holds no
// code point).
bool bake_read_chars(const std::string &chars, bake_code_points *out, std::string *error);

#endif
