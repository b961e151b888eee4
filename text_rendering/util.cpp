#include "util.h"

#include <err.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

enum { exit_fatal = 1 };

void *emalloc(size_t size)
{
    void *p = malloc(size);
    if (!p)
        err(exit_fatal, "malloc() of size %ld", (long)size);
    return p;
}

void *ecalloc(size_t nmemb, size_t size)
{
    void *p = calloc(nmemb, size);
    if (!p)
        err(exit_fatal, "calloc() of size %ld, nmemb %ld", (long)size, (long)nmemb);
    return p;
}

void efree(void *ptr)
{
    if (ptr)
        free(ptr);
}

// Lengths are delivered as int. A file of 2 GiB or more cannot be described
// by one, so it is refused like a file whose length cannot be taken.
static int file_length(FILE *f)
{
    off_t end = lseek(fileno(f), 0, SEEK_END);
    if (end > INT_MAX) {
        errno = EFBIG;
        return -1;
    }
    return (int)end;
}

void dump_file(const char *path, unsigned char **buf, int *buf_len)
{
    if (!path) {
        errno = EINVAL;
        err(exit_fatal, "NULL filename");
    }
    if (!buf) {
        errno = EINVAL;
        err(exit_fatal, "No buffer specified");
    }
    if (!buf_len) {
        errno = EINVAL;
        err(exit_fatal, "Nowhere to store buffer size");
    }
    FILE *f = fopen(path, "r");
    if (!f)
        err(exit_fatal, "Cannot open file %s", path);
    *buf_len = file_length(f);
    rewind(f);
    if (*buf_len == -1)
        err(exit_fatal, "lseek() failed");
    *buf = (unsigned char *)emalloc((size_t)*buf_len);
    int got = (int)fread(*buf, 1, (size_t)*buf_len, f);
    if (got != *buf_len) {
        const char *why = ferror(f) ? "stream error" : feof(f) ? "EOF reached" : "unknown error";
        err(exit_fatal, "fread() returned short %s", why);
    }
    if (fclose(f) != 0)
        err(exit_fatal, "Error closing file");
}

void map_file(const unsigned char **str, int *size, const char *path)
{
    if (!path) {
        errno = EINVAL;
        err(exit_fatal, "NULL filename");
    }
    FILE *f = fopen(path, "r");
    if (!f)
        err(exit_fatal, "Cannot open file %s", path);
    *size = file_length(f);
    if (*size == -1)
        err(exit_fatal, "lseek() failed");
    void *m = mmap(NULL, (size_t)*size, PROT_READ, MAP_PRIVATE, fileno(f), 0);
    if (m == MAP_FAILED)
        err(exit_fatal, "mmap() failed");
    *str = (const unsigned char *)m;
    if (fclose(f) != 0)
        err(exit_fatal, "Error closing file");
}

static const char *const bit_rep[16] = {
    "0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
    "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111",
};

void print_byte(unsigned char byte)
{
    printf("%s%s", bit_rep[byte >> 4], bit_rep[byte & 0x0F]);
}
