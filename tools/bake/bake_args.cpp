/*
 * Turns argv into a bake_args in one pass from left to right. bake_parse_args takes plain
 * arguments as the font and hands dashed ones to parse_option, which moves the shared cursor past
 * any value it uses. A repeated option overwrites its earlier value. The first error stops the
 * pass and leaves *args partly filled, so its fields count only after true is returned.
 */
#include "bake_args.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>

#include "font.h"

const char *bake_usage(void)
{
    return "usage: textrender-bake FONT -o PREFIX [--chars RANGES] [--size PX] [--range PX]\n"
           "                       [--threads N] [--quality]\n"
           "  writes PREFIX.png, PREFIX.json and PREFIX.fnt\n"
           "  --chars RANGES  code points and ranges, e.g. 32-126,160-255,0x20AC, or @file.txt\n"
           "                  for every code point of a UTF-8 text file (default 32-126,160-255)\n"
           "  --size PX       text height (ascent - descent) in pixels, 1 to 1024 (default 32)\n"
           "  --range PX      distance range of the bytes 0 to 255, in pixels, up to 64 (default 4)\n"
           "  --threads N     generator threads, 1 to 1024 (default one per core)\n"
           "  --quality       the quality preset: range 4, border 2, junction correction\n";
}

// Read from the preset so that the default in bake_args follows it; the 4 in the usage text is a
// separate literal to keep in step.
float bake_default_range_px(void)
{
    font_options preset;
    font_options_quality(&preset);
    return preset.range_px;
}

// A whole finite number above 0 (at least min when min is not 0), at most max.
static bool parse_positive(const char *text, float min, float max, float *out)
{
    errno = 0;
    char *end = nullptr;
    double v = strtod(text, &end);
    // end == text catches text with no number, *end a trailing rest such as "32px", and errno
    // overflow. strtod also accepts "inf" and "nan", hence isfinite.
    if (end == text || *end != '\0' || errno != 0 || !isfinite(v) || v <= 0.0 || v < min || v > max)
        return false;
    *out = (float)v;
    return true;
}

static bool parse_count(const char *text, unsigned max, unsigned *out)
{
    // strtoul would skip spaces and accept a minus sign, negating into unsigned range, so the
    // first character must be a digit.
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    char *end = nullptr;
    // Base 10 is fixed: "010" is ten, and "0x10" stops at the x and is refused.
    unsigned long v = strtoul(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < 1 || v > max)
        return false;
    *out = (unsigned)v;
    return true;
}

namespace {

struct arg_cursor {
    int argc;
    const char *const *argv;
    int i;
};

// The value after option argv[i], or null when it is missing.
const char *take_value(arg_cursor *c)
{
    // The value may itself start with a dash: "-o --quality" makes "--quality" the prefix.
    if (c->i + 1 >= c->argc)
        return nullptr;
    c->i++;
    return c->argv[c->i];
}

}  // namespace

static bool parse_option(arg_cursor *c, bake_args *args, std::string *error)
{
    std::string opt = c->argv[c->i];
    if (opt == "-h" || opt == "--help") {
        args->help = true;
        return true;
    }
    if (opt == "--quality") {
        args->quality = true;
        return true;
    }
    // Names are checked before a value is taken, so an unknown last option is reported as unknown,
    // and the final else below can only mean --threads.
    if (opt != "-o" && opt != "--chars" && opt != "--size" && opt != "--range" && opt != "--threads") {
        *error = "unknown option " + opt;
        return false;
    }
    const char *value = take_value(c);
    if (!value) {
        *error = opt + " needs a value";
        return false;
    }
    bool ok = true;
    if (opt == "-o")
        args->prefix = value, ok = *value != '\0';
    else if (opt == "--chars")
        args->chars = value;
    else if (opt == "--size")
        ok = parse_positive(value, bake_min_size_px, bake_max_size_px, &args->size_px);
    else if (opt == "--range")
        ok = parse_positive(value, 0.0f, bake_max_range_px, &args->range_px), args->range_given = true;
    else
        ok = parse_count(value, bake_max_threads, &args->threads);
    if (!ok) {
        const char *limits = opt == "--size"    ? " (a number from 1 to 1024)"
                             : opt == "--range" ? " (a number above 0, at most 64)"
                             : opt == "--threads" ? " (a whole number from 1 to 1024)"
                                                  : "";
        *error = "bad value for " + opt + ": '" + value + "'" + limits;
    }
    return ok;
}

bool bake_parse_args(int argc, const char *const *argv, bake_args *args, std::string *error)
{
    arg_cursor c = {argc, argv, 1};
    for (; c.i < argc; c.i++) {
        const char *a = argv[c.i];
        // A lone "-" has no second character and counts as the font path.
        if (a[0] == '-' && a[1] != '\0') {
            if (!parse_option(&c, args, error))
                return false;
            // Help ends parsing before the font and prefix are required, but an error further left
            // has already won.
            if (args->help)
                return true;
        } else if (args->font.empty() && a[0] != '\0') {
            args->font = a;
        } else {
            *error = std::string("unexpected argument '") + a + "'";
            return false;
        }
    }
    if (args->font.empty()) {
        *error = "no font file given";
        return false;
    }
    if (args->prefix.empty()) {
        *error = "no output prefix given (-o PREFIX)";
        return false;
    }
    return true;
}
