// The code points the font targets request: printable ASCII, then the
// edges of the code space and one code point that turns negative on its way
// to the reader. font_fuzz requests them all; generator_fuzz picks a few
// (chosen_codes.h).
#ifndef REQUESTED_CODES_H
#define REQUESTED_CODES_H

#include <vector>

static const unsigned int first_printable_code = 0x20, last_printable_code = 0x7E;
static const unsigned int edge_codes[] = {0u, 0xFFFFu, 0x10FFFFu, 0xFFFFFFFFu};

static inline std::vector<unsigned int> requested_codes(void)
{
    std::vector<unsigned int> codes;
    for (unsigned int c = first_printable_code; c <= last_printable_code; c++)
        codes.push_back(c);
    for (unsigned int c : edge_codes)
        codes.push_back(c);
    return codes;
}

#endif
