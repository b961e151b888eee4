// textrender-bake FONT -o PREFIX [--chars RANGES] [--size PX] [--range PX]
//                 [--threads N] [--quality]
//
// Bakes an MSDF atlas: PREFIX.png, PREFIX.json and PREFIX.fnt. Exit status
// 0 when the three are written; 2 for bad arguments (with the usage), bad
// code points or a set that does not fit; 1 for an unreadable or refused
// font or a failed write, with one line naming the file. On standard error:
// a progress line while a bake on a terminal runs past a second, and a
// summary line at the end.
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "bake_args.h"
#include "bake_run.h"

static const double progress_after_seconds = 1.0;

namespace {

// The progress line: only on a terminal, only once a second has passed.
struct progress_line {
    bool terminal;
    std::chrono::steady_clock::time_point start;
    bool shown = false;

    void operator()(size_t done, size_t total)
    {
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!terminal || elapsed < progress_after_seconds)
            return;
        fprintf(stderr, "\rtextrender-bake: %zu of %zu glyphs, %.0f s", done, total, elapsed);
        fflush(stderr);
        shown = true;
    }
};

void print_summary(const bake_report &r, const bake_args &args, bool clear_line)
{
    if (clear_line)
        fprintf(stderr, "\r\033[K");
    fprintf(stderr,
            "textrender-bake: %zu glyphs baked (%zu without outline), %zu skipped (%zu not in the font, "
            "%zu refused), atlas %u x %u, %.2f s",
            r.baked, r.empty, r.not_in_font + r.refused, r.not_in_font, r.refused, r.width, r.height,
            r.seconds);
    if (args.chars.size() > 1 && args.chars[0] == '@')
        fprintf(stderr, ", %zu invalid UTF-8 bytes in %s", r.invalid_bytes, args.chars.c_str() + 1);
    fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char **argv)
{
    bake_args args;
    std::string error;
    if (!bake_parse_args(argc, argv, &args, &error)) {
        fprintf(stderr, "textrender-bake: %s\n%s", error.c_str(), bake_usage());
        return bake_status_bad_input;
    }
    if (args.help) {
        fputs(bake_usage(), stdout);
        return bake_status_written;
    }
    progress_line progress = {isatty(STDERR_FILENO) == 1, std::chrono::steady_clock::now()};
    bake_report report;
    int status = bake_run(
        args, [&progress](size_t done, size_t total) { progress(done, total); }, &report, nullptr, &error);
    if (status != bake_status_written) {
        if (progress.shown)
            fprintf(stderr, "\r\033[K");
        fprintf(stderr, "textrender-bake: %s\n", error.c_str());
        if (status == bake_status_bad_input)
            fputs(bake_usage(), stderr);
        return status;
    }
    print_summary(report, args, progress.shown);
    return status;
}
