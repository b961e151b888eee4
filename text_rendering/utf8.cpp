/*
 * Decodes UTF-8 one code point at a time through utf8proc; the walk advances by the length each
 * decode returns and passes every code point to a callback until it meets code point 0.
 */
#include "utf8.h"

#include <utf8proc.h>

static const uint_least32_t replacement_character = 0xFFFD;
static const utf8proc_ssize_t max_sequence = 4;

size_t utf8_decode(const char *str, size_t len, uint_least32_t *cp)
{
    if (len == 0)
        return 0;
    // utf8proc reads at most four bytes; a larger len only says "unbounded".
    utf8proc_ssize_t limit = len < (size_t)max_sequence ? (utf8proc_ssize_t)len : max_sequence;
    utf8proc_int32_t code;
    utf8proc_ssize_t n = utf8proc_iterate((const utf8proc_uint8_t *)str, limit, &code);
    if (n < 1) {
        *cp = replacement_character;
        // One byte is consumed, so bytes C3 41 give U+FFFD and then a plain A.
        return 1;
    }
    *cp = (uint_least32_t)code;
    return (size_t)n;
}

void utf8_each(const char *text, utf8_visit visit, void *user)
{
    size_t off = 0;
    for (;;) {
        uint_least32_t cp;
        size_t n = utf8_decode(text + off, SIZE_MAX, &cp);
        if (n == 0 || cp == 0)
            break;
        visit(text + off, n, cp, user);
        off += n;
    }
}
