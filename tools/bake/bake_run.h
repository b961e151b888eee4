// One whole bake, from parsed arguments to the three files on disk.
//
// Order: the code points (a bad list or @file stops here), the output
// folder, the font through the checks, the fields on threads, the packing,
// the texture, the three files in memory, and last the all-or-nothing
// write. Nothing is written before that last step, so every failure before
// it leaves the disk as it was.
#ifndef BAKE_RUN_H
#define BAKE_RUN_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "bake.h"
#include "bake_args.h"

static const int bake_status_written = 0;
static const int bake_status_failed = 1;     // unreadable or refused font, write failure
static const int bake_status_bad_input = 2;  // bad arguments, code points or sizes

struct bake_report {
    size_t baked = 0;          // glyphs written, those without an outline included
    size_t empty = 0;          // of those, glyphs without an outline
    size_t not_in_font = 0;    // requested code points the font does not map
    size_t refused = 0;        // glyphs the checks refuse
    size_t invalid_bytes = 0;  // of a @file: bytes that are not valid UTF-8
    uint32_t width = 0, height = 0;
    double seconds = 0.0;
};

// Runs the bake that args describe: a bake_status_*; *error is one line on
// failure. progress as in bake_field_request. When set is not null it
// receives what was written (tests compare it with the files).
int bake_run(const bake_args &args, const std::function<void(size_t, size_t)> &progress,
             bake_report *report, bake_set *set, std::string *error);

#endif
