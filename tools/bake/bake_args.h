// The command line of textrender-bake:
//
//   textrender-bake FONT -o PREFIX [--chars RANGES] [--size PX] [--range PX]
//                   [--threads N] [--quality]
//
// Parsing only checks the form and the limits of each value; the files are
// looked at later.
#ifndef BAKE_ARGS_H
#define BAKE_ARGS_H

#include <string>

static const char *const bake_default_chars = "32-126,160-255";
static const float bake_default_size_px = 32.0f;  // as the runtime atlas
static const float bake_min_size_px = 1.0f;
static const float bake_max_size_px = 1024.0f;
static const float bake_max_range_px = 64.0f;
static const unsigned bake_max_threads = 1024;

// The quality preset's range: the default of --range.
float bake_default_range_px(void);

struct bake_args {
    std::string font;
    std::string prefix;
    std::string chars = bake_default_chars;
    float size_px = bake_default_size_px;  // [bake_min_size_px, bake_max_size_px]
    float range_px = bake_default_range_px();  // (0, bake_max_range_px]
    bool range_given = false;
    unsigned threads = 0;                       // 0: one per core
    bool quality = false;
    bool help = false;                          // -h / --help: usage, nothing else
};

// Fills *args from argv[1..argc-1]: true, or false with *error set to one
// line saying what is wrong.
bool bake_parse_args(int argc, const char *const *argv, bake_args *args, std::string *error);

// The usage text, one line per option, ending in a newline.
const char *bake_usage(void);

#endif
