#include "chosen_codes.h"

#include "requested_codes.h"

// The codes an input may pick from. The character map was checked with the
// file, so looking codes up is safe for any font that loaded.
static std::vector<unsigned int> candidates(const stbtt_fontinfo *font)
{
    std::vector<unsigned int> codes;
    bool unmapped_taken = false;
    for (unsigned int c = first_printable_code; c <= last_printable_code; c++) {
        bool mapped = stbtt_FindGlyphIndex(font, (int)c) != 0;
        if (mapped || !unmapped_taken)
            codes.push_back(c);
        unmapped_taken = unmapped_taken || !mapped;
    }
    for (unsigned int c : edge_codes)
        codes.push_back(c);
    return codes;
}

std::vector<unsigned int> chosen_codes(const stbtt_fontinfo *font, const uint8_t *data, size_t size)
{
    auto choice_byte = [&](size_t from_end) -> uint8_t {
        return from_end < size ? data[size - 1 - from_end] : 0;
    };
    std::vector<unsigned int> from = candidates(font);
    size_t count = 1 + choice_byte(0) % max_chosen_codes;
    std::vector<unsigned int> codes;
    for (size_t i = 0; i < count; i++)
        codes.push_back(from[choice_byte(1 + i) % from.size()]);
    return codes;
}
