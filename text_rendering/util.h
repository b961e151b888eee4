// Checked allocation and whole-file loading.
//
// The allocators and dump_file and map_file end the program at once on any
// failure, with exit status 1 and a message on standard error (through
// err(3): program name, message, errno's text); they return no error.
// read_file is dump_file for callers that must not be stopped: it returns
// what went wrong instead, and only running out of memory ends the program.
//
// Files of 2 GiB or more do not fit the int length that both file loaders
// deliver: they fail as a file whose length cannot be taken ("lseek()
// failed", errno EFBIG).
#ifndef UTIL_H
#define UTIL_H

#include <stddef.h>

// size new bytes; never null.
void *emalloc(size_t size);
// nmemb * size new zero bytes; never null.
void *ecalloc(size_t nmemb, size_t size);
// emalloc whose bytes are zero: cleared by calloc, so a large block comes
// fresh from the system and its pages cost memory only once touched. Fails
// with emalloc's message.
void *emalloc_cleared(size_t size);
// Releases ptr; a null ptr is ignored.
void efree(void *ptr);

// How loading a file ended, in the order of the steps; errno tells more.
typedef enum file_status {
    file_ok = 0,
    file_no_path,          // null path
    file_no_buffer,        // null buffer pointer
    file_no_length_store,  // null length pointer
    file_not_opened,       // fopen (or open) failed
    file_is_folder,        // read_file only: the path names a folder
    file_not_regular,      // read_file only: a device, FIFO or socket
    file_no_length,        // lseek failed, or 2 GiB or more
    file_short_error,      // fread came back short, stream error set
    file_short_eof,        // ... end of file set
    file_short_unknown,    // ... neither
    file_not_closed,       // fclose failed
    file_not_mapped,       // map_file only: mmap failed
} file_status;

// The message a fatal loader ends with for status, without the path.
const char *file_status_text(file_status status);

// Reads the file at path whole into a new emalloc'ed buffer of exactly its
// length (not zero-terminated); the caller releases it with efree. The
// argument checks come before the opening.
void dump_file(const char *path, unsigned char **buf, int *buf_len);
// dump_file's steps and checks, answered instead of fatal: file_ok with
// *buf and *buf_len set, or the failure with *buf null (when buf is not)
// and nothing left open or allocated. Only regular files are read; a
// folder, a FIFO or a device is refused without being waited on.
file_status read_file(const char *path, unsigned char **buf, int *buf_len);
// Maps the file at path read-only and private; the mapping outlives the
// file and is never unmapped. str and size are not checked.
void map_file(const unsigned char **str, int *size, const char *path);

// Writes the eight binary digits of byte, most significant first, no newline.
void print_byte(unsigned char byte);

#endif
