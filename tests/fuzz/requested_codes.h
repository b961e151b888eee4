// The code points both font targets request: printable ASCII, then the
// edges of the code space and one code point that turns negative on its way
// to the reader.
#ifndef REQUESTED_CODES_H
#define REQUESTED_CODES_H

#include <vector>

static inline std::vector<unsigned int> requested_codes(void)
{
    const unsigned int first_printable = 0x20, last_printable = 0x7E;
    std::vector<unsigned int> codes;
    for (unsigned int c = first_printable; c <= last_printable; c++)
        codes.push_back(c);
    for (unsigned int c : {0u, 0xFFFFu, 0x10FFFFu, 0xFFFFFFFFu})
        codes.push_back(c);
    return codes;
}

#endif
