// Checked allocation and whole-file loading.
//
// Every failure ends the program at once with exit status 1 and a message on
// standard error (through err(3): program name, message, errno's text).
// Nothing here returns an error.
#ifndef UTIL_H
#define UTIL_H

#include <stddef.h>

// size new bytes; never null.
void *emalloc(size_t size);
// nmemb * size new zero bytes; never null.
void *ecalloc(size_t nmemb, size_t size);
// Releases ptr; a null ptr is ignored.
void efree(void *ptr);

// Reads the file at path whole into a new emalloc'ed buffer of exactly its
// length (not zero-terminated); the caller releases it with efree.
void dump_file(const char *path, unsigned char **buf, int *buf_len);
// Maps the file at path read-only and private; the mapping outlives the
// file and is never unmapped.
void map_file(const unsigned char **str, int *size, const char *path);

// Writes the eight binary digits of byte, most significant first, no newline.
void print_byte(unsigned char byte);

#endif
