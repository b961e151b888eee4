// One UTF-8 code point at a time, for the demonstration driver.
#ifndef UTF8_H
#define UTF8_H

#include <stddef.h>
#include <stdint.h>

// Decodes the code point at str (at most len bytes) into *cp and returns its
// length in bytes; 0 when nothing was decoded (len 0). The terminating zero
// byte decodes as code point 0 of length 1. An invalid sequence yields
// U+FFFD and consumes at least one byte, so a decoding loop always advances.
size_t utf8_decode(const char *str, size_t len, uint_least32_t *cp);

#endif
