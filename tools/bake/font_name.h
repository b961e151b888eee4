// The font's names from its `name` table, read with every offset and length
// checked against the file (the font reader's own name lookup trusts them).
//
// Records are chosen in this order: Windows Unicode (platform 3, encoding 1
// or 10) in US English, then in any language, then Unicode (platform 0),
// then Macintosh Roman (platform 1, encoding 0). UTF-16 is converted to
// UTF-8, unpaired surrogates becoming U+FFFD; Mac Roman bytes above 127 are
// written as '?'.
#ifndef FONT_NAME_H
#define FONT_NAME_H

#include <stdint.h>

#include <string>

static const uint16_t font_name_family = 1;
static const uint16_t font_name_full = 4;

// The name with id name_id of the font at offset 0 of data, in UTF-8; empty
// when the file has no readable name table or no such record.
std::string font_name_read(const unsigned char *data, uint32_t size, uint16_t name_id);

#endif
