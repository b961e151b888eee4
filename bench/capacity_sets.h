// The code point lists the warm-up is measured on, each with its font:
//   - printable ASCII (33 to 126, 94 glyphs) of DejaVu Sans Mono: a
//     program's first frame warming up its alphabet;
//   - 256 distinct glyphs of DejaVu Sans: the code points U+00A1 to U+00FF,
//     U+0100 to U+017F and U+0370 to U+03FF in that order, each kept when the
//     font maps it to a glyph no earlier code point of the list has, up to
//     256 of them (Latin-1, Latin Extended-A, Greek).
#ifndef CAPACITY_SETS_H
#define CAPACITY_SETS_H

#include <vector>

enum { code_set_ascii_mono, code_set_sans_256, code_set_count };

typedef struct code_set {
    const char *name;  // short name used in benchmark names
    const char *path;  // the font
    std::vector<unsigned int> codes;
} code_set;

// The set id; built on first call (the font read once), ends the program
// with a message when the font cannot be read or has too few glyphs.
const code_set *code_set_get(int id);
const char *code_set_name(int id);

#endif
