// Where the thread time of one warm-up goes, for the benchmarks: the same
// call as font_warm_up, with the time of every thread it used taken apart.
// Every figure but wall is seconds summed over the threads; together they
// make up threads x wall. The profile changes nothing the call does.
#ifndef WARM_UP_PROFILE_H
#define WARM_UP_PROFILE_H

#include <stddef.h>

#include "font.h"

typedef struct warm_up_profile {
    double wall;        // the call, from entry to return
    unsigned int threads;  // the caller and the helpers asked for
    unsigned int joined;   // of those, the ones that took a share
    size_t jobs;        // fields generated ahead
    double starting;    // entry to each thread's first job (the whole call
                        // for a helper that never came): set-up, estimates
                        // (helpers are asked after them), wake-up
    double estimating;  // the jobs' costs, on the calling thread alone
    double generating;  // fields
    double placing;     // marking fields done, placement, their lock
    double finishing;   // after a thread's last step to the return: the
                        // last fields of others, the final placement, the
                        // release of the arenas
} warm_up_profile;

// font_warm_up, and *profile filled (profile may be null: then exactly
// font_warm_up).
void font_warm_up_profiled(font_atlas *atlas, const unsigned int *codes, size_t count,
                           unsigned int threads, const font_glyph **records,
                           warm_up_profile *profile);

#endif
