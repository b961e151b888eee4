// A read-only window for fuzz inputs that ends where a large inaccessible
// region begins, with another before it, so that a read past either end of
// the input faults however far it lands (the font reader's offsets reach
// 4 GiB); AddressSanitizer alone misses reads that land in other memory.
// The window's bytes before the input are poisoned.
//
//   const unsigned char *bytes = window_place(data, size);  // size <= window_max_input
//   ... read bytes[0 .. size) ...
//   window_clear();                                         // before the next place
#ifndef INPUT_WINDOW_H
#define INPUT_WINDOW_H

#include <stddef.h>
#include <stdint.h>

static const size_t window_max_input = (size_t)8 << 20;

// Copies the input to end exactly at the window's end and makes it
// read-only; the guard regions are reserved on the first call.
unsigned char *window_place(const uint8_t *data, size_t size);
// Makes the window inaccessible again.
void window_clear(void);

#endif
