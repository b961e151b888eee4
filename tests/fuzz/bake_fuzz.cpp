// libFuzzer target over the bake's glyph path: each input is a font file,
// baked as textrender-bake bakes one (bake_run: the checks, the name table,
// the code points measured, packed and generated on two threads, the PNG,
// JSON and BMFont files written) into a temporary folder, at a text height
// of 8, 16 or 32 pixels, with or without the quality preset, picked by the
// input's length. One input in four bakes the default code points at 8
// pixels without the preset; the others a short range their last two bytes
// pick (a whole default set with the quality preset takes half a second to
// over one under the sanitizers on some fonts: the execution, not one
// glyph, was slow). A bake
// must be written, or refused for its font, or refused as too large for the
// texture; any other failure, or a written glyph box outside the texture,
// aborts.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bake.h"
#include "bake_args.h"
#include "bake_run.h"

static const float heights[] = {8.0f, 16.0f, 32.0f};
static const float whole_set_height = 8.0f;
static const unsigned threads = 2;
static const unsigned first_chosen_code = 0x20;
static const unsigned most_chosen_codes = 8;

static std::string folder;
static const char *const folder_files[] = {"font", "out.png", "out.json", "out.fnt"};

static void remove_folder(void)
{
    for (const char *f : folder_files)
        unlink((folder + "/" + f).c_str());
    rmdir(folder.c_str());
}

// In $TMPDIR (scripts/fuzz gives one in memory), else /tmp.
static void make_folder(void)
{
    const char *tmp = getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/bake_fuzz.XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const char *made = mkdtemp(buffer.data());
    if (!made)
        abort();
    folder = made;
    atexit(remove_folder);
}

static void write_font(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
}

static bool starts_with(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

static void check_boxes(const bake_set &set)
{
    for (const bake_glyph &g : set.glyphs)
        if (g.width > 0 && (g.atlas_x + (uint32_t)g.width > set.atlas_width ||
                            g.atlas_y + (uint32_t)g.height > set.atlas_height))
            abort();
    if (set.atlas.size() != (size_t)set.atlas_width * set.atlas_height * 3)
        abort();
}

// The range of code points an input bakes when not the default set: its
// first from the last byte, its length (1 to most_chosen_codes) from the one
// before.
static std::string chosen_range(const uint8_t *data, size_t size)
{
    unsigned first = first_chosen_code + (size >= 1 ? data[size - 1] : 0);
    unsigned count = 1 + (size >= 2 ? data[size - 2] : 0) % most_chosen_codes;
    return std::to_string(first) + "-" + std::to_string(first + count - 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (folder.empty())
        make_folder();
    bake_args args;
    args.font = folder + "/font";
    args.prefix = folder + "/out";
    args.size_px = heights[size % (sizeof heights / sizeof *heights)];
    args.quality = size / 3 % 2;
    if (size / 6 % 4 == 0) {
        args.size_px = whole_set_height;
        args.quality = false;
    } else {
        args.chars = chosen_range(data, size);
    }
    args.threads = threads;
    write_font(args.font, data, size);
    bake_report report;
    bake_set set;
    std::string error;
    int status = bake_run(args, nullptr, &report, &set, &error);
    bool refused_font = starts_with(error, "font " + args.font + " is refused");
    bool too_large = starts_with(error, "only ");
    if (status == bake_status_written)
        check_boxes(set);
    else if (!(status == bake_status_failed && refused_font) &&
             !(status == bake_status_bad_input && too_large)) {
        fprintf(stderr, "bake status %d: %s\n", status, error.c_str());
        abort();
    }
    return 0;
}
