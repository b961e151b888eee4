/*
 * Carries a bake through one straight sequence around a local bake_set that the steps fill in:
 * options and scale, measured glyphs, kerning, atlas positions, then texels. Measuring and field
 * generation share one bake_field_request, so both work from the same font, scale and options.
 * Packing has to come between them, because it supplies the atlas size and positions that
 * generation needs. A failing step returns at once, leaving the report with the counts gathered so
 * far.
 */
#include "bake_run.h"

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <thread>

#include "bake_fields.h"
#include "bake_font.h"
#include "bake_formats.h"
#include "bake_kerning.h"
#include "bake_pack.h"
#include "code_points.h"
#include "font_options.h"
#include "font_private.h"
#include "output_set.h"


// hardware_concurrency may return 0 when the number of cores is unknown; one thread is used then.
static unsigned threads_for(unsigned asked)
{
    if (asked > 0)
        return asked;
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

// The atlas options of the bake: a range in pixels with its border, and
// with --quality the quality preset (an explicit --range still replaces
// its range, with the border that fits that range).
static font_options options_for(const bake_args &args)
{
    font_options o;
    if (args.quality) {
        font_options_quality(&o);
        o.fit_tile = 0;
    } else {
        font_options_specified(&o);
        o.range_in_pixels = 1;
    }
    // Without --quality the range comes from args whether or not --range was given. Border and
    // range change together.
    if (!args.quality || args.range_given) {
        o.range_px = args.range_px;
        o.border = bake_border_for_range(args.range_px);
    }
    return o;
}

// %g drops trailing zeros, so 32.0 reads "32" and 0.5 reads "0.5".
static std::string shortest(float v)
{
    char text[32];
    snprintf(text, sizeof text, "%g", v);
    return text;
}

// The JSON and the .fnt name the PNG without its folder, as all three share one: "out/a.png"
// becomes "a.png".
static std::string base_name(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Overwrites the counters instead of adding to them, so it can run again once generation has
// changed which glyphs are empty.
static void count_outcome(const bake_set &set, const bake_skipped &skipped, bake_report *report)
{
    report->baked = set.glyphs.size();
    report->empty = 0;
    for (const bake_glyph &g : set.glyphs)
        report->empty += g.width == 0 || g.height == 0;
    report->not_in_font = skipped.not_in_font;
    report->refused = skipped.refused;
}

int bake_run(const bake_args &args, const std::function<void(size_t, size_t)> &progress,
             bake_report *report, bake_set *set_out, std::string *error)
{
    auto start = std::chrono::steady_clock::now();
    *report = bake_report{};
    bake_code_points chars;
    if (!bake_read_chars(args.chars, &chars, error))
        return bake_status_bad_input;
    report->invalid_bytes = chars.invalid_bytes;
    if (!output_folder_exists(args.prefix, error))
        return bake_status_failed;
    bake_font font;
    if (!bake_font_open(args.font, &font, error))
        return bake_status_failed;

    bake_set set;
    set.size_px = args.size_px;
    set.options = options_for(args);
    set.scale = stbtt_ScaleForPixelHeight(&font.stb, args.size_px);
    font_conversion conversion = font_conversion_for(&set.options, set.scale, glyph_range);
    set.range_texels = font_conversion_range_texels(&conversion, set.scale, glyph_range);
    set.edge_value = font_conversion_edge_value(&conversion);
    set.metrics = font.metrics;
    // The request points at the local font, which must stay alive until bake_generate_fields has
    // returned.
    bake_field_request request = {&font, set.scale, set.options, threads_for(args.threads), progress};
    bake_skipped skipped;
    set.glyphs = bake_measure_glyphs(request, chars.codes, &skipped);
    count_outcome(set, skipped, report);
    set.kerning = bake_kerning(font, set.glyphs, request.threads);

    bake_packing packing = bake_pack(&set.glyphs, bake_max_atlas_side);
    if (!packing.fits) {
        *error = "only " + std::to_string(packing.fitting) + " of " + std::to_string(packing.boxes) +
                 " glyphs fit in a 4096 x 4096 texture at --size " + shortest(args.size_px) +
                 "; ask for fewer code points or a smaller size";
        return bake_status_bad_input;
    }
    set.atlas_width = packing.width;
    set.atlas_height = packing.height;
    report->width = packing.width;
    report->height = packing.height;
    // The zero fill provides the empty gutter texels that packing leaves room for.
    set.atlas.assign((size_t)set.atlas_width * set.atlas_height * texel_bytes, 0);
    if (!bake_generate_fields(request, &set.glyphs, set.atlas_width, set.atlas.data())) {
        *error = "the generator's bitmap of a glyph of " + args.font + " differs from its measured box";
        return bake_status_failed;
    }
    count_outcome(set, skipped, report);  // glyphs the generator left empty

    std::string png_path = args.prefix + ".png";
    std::vector<output_file> files = {{png_path, bake_png(set)},
                                      {args.prefix + ".json", bake_json(set, base_name(png_path))},
                                      {args.prefix + ".fnt", bake_fnt(set, base_name(png_path))}};
    // Empty bytes mark a failed PNG encoding; the check relies on the PNG being first in the list.
    if (files[0].bytes.empty()) {
        *error = "cannot encode " + png_path;
        return bake_status_failed;
    }
    if (!output_set_write(files, error))
        return bake_status_failed;
    report->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Moving empties the local set, so this must follow the building of the files. A failed bake
    // leaves *set_out untouched.
    if (set_out)
        *set_out = std::move(set);
    return bake_status_written;
}
