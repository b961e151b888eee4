#include "util.h"

#include <err.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { exit_fatal = 1 };

static const char malloc_failure[] = "malloc() of size %ld";

void *emalloc(size_t size)
{
    void *p = malloc(size);
    if (!p)
        err(exit_fatal, malloc_failure, (long)size);
    return p;
}

void *emalloc_cleared(size_t size)
{
    void *p = calloc(1, size);
    if (!p)
        err(exit_fatal, malloc_failure, (long)size);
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

static file_status invalid(file_status status)
{
    errno = EINVAL;
    return status;
}

// A stream over path for a caller that must not be stopped by what lies
// there: opened without waiting (a FIFO without a writer would block
// fopen), and only for a regular file.
static file_status open_regular(const char *path, FILE **f)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return file_not_opened;
    struct stat st;
    file_status status = file_ok;
    if (fstat(fd, &st) != 0)
        status = file_not_opened;
    else if (S_ISDIR(st.st_mode))
        status = file_is_folder, errno = EISDIR;
    else if (!S_ISREG(st.st_mode))
        status = file_not_regular, errno = EINVAL;
    if (status == file_ok && (*f = fdopen(fd, "r")) == NULL)
        status = file_not_opened;
    if (status != file_ok) {
        int why = errno;
        close(fd);
        errno = why;
    }
    return status;
}

// The argument checks, the opening and the length that reading and mapping
// share. On success *f is open and positioned at the start.
static file_status open_measured(const char *path, FILE **f, int *length, bool regular_only)
{
    if (!path)
        return invalid(file_no_path);
    if (regular_only) {
        file_status status = open_regular(path, f);
        if (status != file_ok)
            return status;
    } else {
        *f = fopen(path, "r");
        if (!*f)
            return file_not_opened;
    }
    *length = file_length(*f);
    rewind(*f);
    if (*length == -1) {
        int why = errno;
        fclose(*f);
        errno = why;
        return file_no_length;
    }
    return file_ok;
}

// Why fread came back short, from the stream's indicators.
static file_status short_read(FILE *f)
{
    return ferror(f) ? file_short_error : feof(f) ? file_short_eof : file_short_unknown;
}

// Releases what a failed read holds and returns status, errno kept as the
// failure left it.
static file_status give_up(file_status status, FILE *f, unsigned char **buf)
{
    int why = errno;
    if (f)
        fclose(f);
    efree(*buf);
    *buf = NULL;
    errno = why;
    return status;
}

static file_status read_whole(const char *path, unsigned char **buf, int *buf_len, bool regular_only)
{
    if (!path)
        return invalid(file_no_path);
    if (!buf)
        return invalid(file_no_buffer);
    if (!buf_len)
        return invalid(file_no_length_store);
    *buf = NULL;
    FILE *f = NULL;
    file_status opened = open_measured(path, &f, buf_len, regular_only);
    if (opened != file_ok)
        return opened;
    *buf = (unsigned char *)emalloc((size_t)*buf_len);
    int got = (int)fread(*buf, 1, (size_t)*buf_len, f);
    if (got != *buf_len)
        return give_up(short_read(f), f, buf);
    if (fclose(f) != 0)
        return give_up(file_not_closed, NULL, buf);
    return file_ok;
}

file_status read_file(const char *path, unsigned char **buf, int *buf_len)
{
    return read_whole(path, buf, buf_len, true);
}

const char *file_status_text(file_status status)
{
    switch (status) {
    case file_ok: return "file read";
    case file_no_path: return "NULL filename";
    case file_no_buffer: return "No buffer specified";
    case file_no_length_store: return "Nowhere to store buffer size";
    case file_not_opened: return "Cannot open file";
    case file_no_length: return "lseek() failed";
    case file_is_folder: return "Path is a folder";
    case file_not_regular: return "Not a regular file";
    case file_short_error: return "fread() returned short stream error";
    case file_short_eof: return "fread() returned short EOF reached";
    case file_short_unknown: return "fread() returned short unknown error";
    case file_not_closed: return "Error closing file";
    case file_not_mapped: return "mmap() failed";
    }
    return "unknown file status";
}

// Ends the program with the failure's message; only the opening names the
// path.
[[noreturn]] static void fail(file_status status, const char *path)
{
    if (status == file_not_opened)
        err(exit_fatal, "%s %s", file_status_text(status), path);
    err(exit_fatal, "%s", file_status_text(status));
}

void dump_file(const char *path, unsigned char **buf, int *buf_len)
{
    file_status status = read_whole(path, buf, buf_len, false);
    if (status != file_ok)
        fail(status, path);
}

void map_file(const unsigned char **str, int *size, const char *path)
{
    FILE *f = NULL;
    file_status status = open_measured(path, &f, size, false);
    if (status != file_ok)
        fail(status, path);
    void *m = mmap(NULL, (size_t)*size, PROT_READ, MAP_PRIVATE, fileno(f), 0);
    if (m == MAP_FAILED)
        fail(file_not_mapped, path);
    *str = (const unsigned char *)m;
    if (fclose(f) != 0)
        fail(file_not_closed, path);
}

static const char *const bit_rep[16] = {
    "0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
    "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111",
};

void print_byte(unsigned char byte)
{
    printf("%s%s", bit_rep[byte >> 4], bit_rep[byte & 0x0F]);
}
