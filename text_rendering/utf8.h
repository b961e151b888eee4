// UTF-8 decoding as the demonstration does it: one code point at a time,
// over utf8proc. Internal to the module (not part of its public header).
#ifndef UTF8_H
#define UTF8_H

#include <stddef.h>
#include <stdint.h>

// Decodes the code point at str (at most len bytes) into *cp and returns its
// length in bytes; 0 when nothing was decoded (len 0). The terminating zero
// byte decodes as code point 0 of length 1. An invalid sequence yields
// U+FFFD and consumes at least one byte, so a decoding loop always advances.
size_t utf8_decode(const char *str, size_t len, uint_least32_t *cp);

// Called with the bytes that encode each code point, their count and the
// code point.
typedef void (*utf8_visit)(const char *bytes, size_t length, uint_least32_t cp, void *user);
// Walks the zero-terminated text with utf8_decode, calling visit for each
// code point in order up to the terminating zero: the demonstration's loop,
// for everything that must read text exactly as it does.
void utf8_each(const char *text, utf8_visit visit, void *user);

#endif
