// The calling thread's CPU time, for tools that time one glyph at a time:
// other threads and processes sharing the machine do not count.
#ifndef TOOLS_THREAD_CLOCK_H
#define TOOLS_THREAD_CLOCK_H

#include <time.h>

// Milliseconds of CPU time this thread has used.
static inline double thread_ms(void)
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

#endif
