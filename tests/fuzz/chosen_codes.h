// The code points one generator_fuzz input requests, picked by the input's
// last bytes from the printable codes the font maps to a glyph of its own,
// the first printable code it leaves to .notdef, and the edges of the code
// space (requested_codes.h). Each new code costs a field: a few per input
// keep an execution to a few fields, where the whole list cost about a
// hundred, most of them the same .notdef again.
//
// Choice bytes, counted from the input's end: the last gives how many codes
// (1 to max_chosen_codes), each byte before it picks one; missing bytes read
// as 0. A code may be picked twice.
#ifndef CHOSEN_CODES_H
#define CHOSEN_CODES_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include <stb_truetype.h>

static const size_t max_chosen_codes = 3;

std::vector<unsigned int> chosen_codes(const stbtt_fontinfo *font, const uint8_t *data, size_t size);

#endif
