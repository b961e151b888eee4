// glyph_preview FONT TEXT [-o OUT.png] [--preset specified|quality]
//
// Writes one PNG (default preview.png) for judging a font and its atlas by
// eye: the atlas tiles that TEXT used, magnified 4x with nearest-neighbour
// sampling, one per distinct code point in request order; below them TEXT
// laid out by the module (kerning included) and drawn with its CPU drawing,
// the formulas of the reference shaders, at 1x, 2x, 4x and 8x the atlas
// size, white on black. Lines wrap into further rows past 4096 output
// pixels, so long texts stay one readable image; TEXT's own '\n' starts a
// row too. --preset quality draws from an atlas with the quality preset
// (font_options_quality) instead of the default one.
//
// Bad input (wrong arguments, invalid or empty TEXT, an unreadable FONT, a
// file that is not a font, an image too large) gives one line on standard
// error, a non-zero status and no image.
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <stb_image_write.h>

#include "font.h"
#include "utf8.h"

static const char *const default_out = "preview.png";
static const int tile_zoom = 4;         // output pixels per texel in the tile strip
static const int text_zooms[] = {1, 2, 4, 8};  // text heights, in atlas sizes
static const int zoom_count = sizeof text_zooms / sizeof text_zooms[0];
static const int margin = 16;           // output pixels around and between sections
static const int cell_gap = 8;          // output pixels between tiles of the strip
static const int wrap_width = 4096;     // widest row, in output pixels
static const long max_pixels = 1L << 26;
static const unsigned char frame_grey = 64;
static const uint_least32_t replacement_character = 0xFFFD;
static const uint32_t first_printable = 0x20;
static const size_t replacement_bytes = 3;  // U+FFFD written out in UTF-8
static const int status_usage = 2;
static const int status_failed = 1;

static void fail(const char *what, const char *detail)
{
    fprintf(stderr, "glyph_preview: %s%s\n", what, detail);
}

// --- Arguments and text ----------------------------------------------------

struct options {
    const char *font;
    const char *text;
    const char *out;
    bool quality;
};

static bool parse_options(int argc, char **argv, options *o)
{
    const char *positional[2] = {nullptr, nullptr};
    int count = 0;
    o->out = default_out;
    o->quality = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-o") == 0) {
            if (++i == argc)
                return false;
            o->out = argv[i];
        } else if (strcmp(argv[i], "--preset") == 0) {
            if (++i == argc || (strcmp(argv[i], "quality") != 0 && strcmp(argv[i], "specified") != 0))
                return false;
            o->quality = strcmp(argv[i], "quality") == 0;
        } else if (count < 2) {
            positional[count++] = argv[i];
        } else {
            return false;
        }
    }
    o->font = positional[0];
    o->text = positional[1];
    return count == 2;
}

// One code point of TEXT and where its bytes lie.
struct code_at {
    uint32_t code;
    size_t at, bytes;
};

// The code points of text; false at the first invalid sequence. The decoder
// answers an invalid sequence with U+FFFD of one byte, a real U+FFFD takes
// three.
static bool decode_text(const char *text, std::vector<code_at> *codes)
{
    size_t len = strlen(text);
    for (size_t at = 0; at < len;) {
        uint_least32_t cp = 0;
        size_t n = utf8_decode(text + at, len - at, &cp);
        if (cp == replacement_character && n != replacement_bytes)
            return false;
        codes->push_back({(uint32_t)cp, at, n});
        at += n;
    }
    return true;
}

// The module ends the program on a file it cannot read; ask first.
static bool font_file_readable(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char byte;
    size_t got = fread(&byte, 1, 1, f);
    bool ok = got == 1 || !ferror(f);
    fclose(f);
    return ok;
}

// --- Layout ----------------------------------------------------------------
//
// The text is cut into segments: at row breaks (TEXT's '\n' and wrapping,
// per zoom) and where the distinct code points since the last cut would
// exceed what one layout call is sure to hold. Each segment is one layout
// call on one line; its pen continues the previous segment's on a row.

struct segment {
    size_t first, end;  // code points [first, end) of the text
};

struct placed_segment {
    size_t first, end;
    float x, baseline;  // layout origin, output pixels
};

struct sheet {
    font_shader_params contract;
    font_metrics metrics[zoom_count];
    int cell_side;      // output pixels per strip cell
    int strip_rows, strip_height;
    std::vector<uint32_t> distinct;  // in order of first appearance
    std::vector<size_t> chunk_ends;  // code point index where each chunk ends
    std::vector<placed_segment> rows[zoom_count];
    int width, height;
};

// Chunks of the text, each needing at most the layout's sure number of
// distinct code points.
static void cut_chunks(const std::vector<code_at> &codes, sheet *s)
{
    std::vector<uint32_t> in_chunk;
    for (size_t i = 0; i < codes.size(); i++) {
        uint32_t c = codes[i].code;
        if (c < first_printable)
            continue;  // the layout skips controls and breaks lines at '\n'
        if (std::find(s->distinct.begin(), s->distinct.end(), c) == s->distinct.end())
            s->distinct.push_back(c);
        if (std::find(in_chunk.begin(), in_chunk.end(), c) != in_chunk.end())
            continue;
        if (in_chunk.size() == font_layout_glyph_limit()) {
            s->chunk_ends.push_back(i);
            in_chunk.clear();
        }
        in_chunk.push_back(c);
    }
    s->chunk_ends.push_back(codes.size());
}

static float advance_of(font_atlas *at, const char *text, const code_at &c, float height)
{
    font_text_box b;
    font_measure(at, text + c.at, c.bytes, height, nullptr, &b);
    return b.pen_x;
}

// Rows of one zoom: segments with their origins, from output row top.
// Returns the row below the section.
static int place_rows(font_atlas *at, const char *text, const std::vector<code_at> &codes, int z, int top,
                      sheet *s)
{
    const font_metrics &m = s->metrics[z];
    float height = s->contract.atlas_text_height * (float)text_zooms[z];
    float left = (float)margin, pen = left, baseline = (float)top + m.ascent;
    size_t chunk = 0, first = 0;
    // Ends the current segment before code point end; false when it is empty.
    auto close = [&](size_t end) {
        bool any = end > first;
        if (any)
            s->rows[z].push_back({first, end, pen, baseline});
        first = end;
        return any;
    };
    float x_end = left;
    for (size_t i = 0; i < codes.size(); i++) {
        if (i == s->chunk_ends[chunk]) {
            chunk++;
            if (close(i)) {
                const placed_segment &last = s->rows[z].back();
                font_text_box b;
                font_measure(at, text + codes[last.first].at, codes[i].at - codes[last.first].at, height, nullptr,
                             &b);
                pen = last.x + b.pen_x;
            }
        }
        bool newline = codes[i].code == '\n';
        float advance = newline ? 0.0f : advance_of(at, text, codes[i], height);
        if (newline || (x_end + advance > (float)(wrap_width - margin) && x_end > left)) {
            close(i);
            first = newline ? i + 1 : i;
            pen = x_end = left;
            baseline += m.line_height;
        }
        x_end += advance;
        s->width = std::max(s->width, (int)ceilf(x_end) + margin);
    }
    close(codes.size());
    return (int)ceilf(baseline - m.descent);
}

static void plan_sheet(font_atlas *at, const char *text, const std::vector<code_at> &codes, sheet *s)
{
    font_get_shader_params(at, &s->contract);
    for (int z = 0; z < zoom_count; z++)
        font_get_metrics(at, s->contract.atlas_text_height * (float)text_zooms[z], &s->metrics[z]);
    cut_chunks(codes, s);
    s->cell_side = (int)s->contract.tile_size * tile_zoom + cell_gap;
    int per_row = wrap_width / s->cell_side;
    int tiles = (int)s->distinct.size();
    s->strip_rows = (tiles + per_row - 1) / per_row;
    s->width = (tiles < per_row ? tiles : per_row) * s->cell_side - cell_gap + 2 * margin;
    s->strip_height = margin + s->strip_rows * s->cell_side - cell_gap;
    int y = s->strip_height + margin;
    for (int z = 0; z < zoom_count; z++)
        y = place_rows(at, text, codes, z, y, s) + margin;
    s->height = y;
}

// --- Drawing ---------------------------------------------------------------

struct image {
    std::vector<unsigned char> rgb;      // the tile strip, and the result
    std::vector<unsigned char> coverage; // the text, drawn by the module
    int width, height;
};

static void put(image *im, int x, int y, const unsigned char rgb[3])
{
    if (x < 0 || y < 0 || x >= im->width || y >= im->height)
        return;
    memcpy(&im->rgb[3 * ((size_t)y * (size_t)im->width + (size_t)x)], rgb, 3);
}

static void draw_frame(image *im, int x0, int y0, int side)
{
    const unsigned char grey[3] = {frame_grey, frame_grey, frame_grey};
    for (int k = -1; k <= side; k++) {
        put(im, x0 + k, y0 - 1, grey);
        put(im, x0 + k, y0 + side, grey);
        put(im, x0 - 1, y0 + k, grey);
        put(im, x0 + side, y0 + k, grey);
    }
}

// Cell index of the strip: its frame, and the texels of the glyph's texture
// as stored (the quad's texel rectangle spans their centres), each a
// tile_zoom square. A glyph without outline has no quad: an empty frame.
static void draw_cell(image *im, const sheet &s, font_atlas *at, int index, const font_quad *q)
{
    int per_row = wrap_width / s.cell_side;
    int x0 = margin + (index % per_row) * s.cell_side;
    int y0 = margin + (index / per_row) * s.cell_side;
    draw_frame(im, x0, y0, (int)s.contract.tile_size * tile_zoom);
    if (!q)
        return;
    uint32_t row = 0;
    const unsigned char *texels = font_texels(at, &row);
    int u = (int)(q->tx0 - 0.5f), v = (int)(q->ty0 - 0.5f);
    int w = (int)(q->tx1 - q->tx0) + 1, h = (int)(q->ty1 - q->ty0) + 1;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            const unsigned char *rgb = &texels[3 * ((size_t)(v + j) * row + (size_t)(u + i))];
            for (int k = 0; k < tile_zoom * tile_zoom; k++)
                put(im, x0 + i * tile_zoom + k % tile_zoom, y0 + j * tile_zoom + k / tile_zoom, rgb);
        }
}

// Lays out one segment and draws it at once, while its tiles hold its
// glyphs; at zoom 0 also the strip cells of the code points first met here.
static bool draw_segment(font_atlas *at, const char *text, const std::vector<code_at> &codes, const sheet &s,
                         int z, const placed_segment &seg, std::vector<bool> *shown, image *im)
{
    size_t at_byte = codes[seg.first].at;
    size_t bytes = codes[seg.end - 1].at + codes[seg.end - 1].bytes - at_byte;
    float height = s.contract.atlas_text_height * (float)text_zooms[z];
    std::vector<font_quad> quads(seg.end - seg.first);
    font_text_box box;
    if (font_layout(at, text + at_byte, bytes, height, seg.x, seg.baseline, nullptr, quads.data(), quads.size(),
                    &box) != 0)
        return false;
    font_draw_quads(at, quads.data(), box.quads, im->coverage.data(), (uint32_t)im->width, (uint32_t)im->height,
                    (size_t)im->width);
    if (z != 0)
        return true;
    for (size_t i = seg.first; i < seg.end; i++) {
        uint32_t code = codes[i].code;
        if (code < first_printable)
            continue;
        size_t index = (size_t)(std::find(s.distinct.begin(), s.distinct.end(), code) - s.distinct.begin());
        if ((*shown)[index])
            continue;
        (*shown)[index] = true;
        const font_quad *q = nullptr;
        for (size_t k = 0; k < box.quads && !q; k++)
            q = quads[k].codepoint == code ? &quads[k] : nullptr;
        draw_cell(im, s, at, (int)index, q);
    }
    return true;
}

// Chunk by chunk, every zoom's segments of that chunk: a later chunk may
// give an earlier chunk's tiles to its own glyphs.
static bool draw_text(font_atlas *at, const char *text, const std::vector<code_at> &codes, const sheet &s,
                      image *im)
{
    std::vector<bool> shown(s.distinct.size(), false);
    size_t chunk_first = 0;
    for (size_t chunk_end : s.chunk_ends) {
        for (int z = 0; z < zoom_count; z++)
            for (const placed_segment &seg : s.rows[z])
                if (seg.first >= chunk_first && seg.first < chunk_end &&
                    !draw_segment(at, text, codes, s, z, seg, &shown, im))
                    return false;
        chunk_first = chunk_end;
    }
    return true;
}

// The text's coverage, white on black, below the strip.
static void merge_text(image *im, int strip_height)
{
    for (int y = strip_height; y < im->height; y++)
        for (int x = 0; x < im->width; x++) {
            unsigned char v = im->coverage[(size_t)y * (size_t)im->width + (size_t)x];
            const unsigned char grey[3] = {v, v, v};
            put(im, x, y, grey);
        }
}

// --- Program ---------------------------------------------------------------

static int preview(font_atlas *at, const char *text, const std::vector<code_at> &codes, const char *out)
{
    sheet s = {};
    plan_sheet(at, text, codes, &s);
    if ((long)s.width * s.height > max_pixels) {
        fail("TEXT is too long for one preview image", "");
        return status_failed;
    }
    image im;
    im.width = s.width;
    im.height = s.height;
    im.rgb.assign(3 * (size_t)im.width * (size_t)im.height, 0);
    im.coverage.assign((size_t)im.width * (size_t)im.height, 0);
    if (!draw_text(at, text, codes, s, &im)) {
        fail("the glyph cache refused a glyph", "");
        return status_failed;
    }
    merge_text(&im, s.strip_height + 1);
    if (!stbi_write_png(out, im.width, im.height, 3, im.rgb.data(), 3 * im.width)) {
        unlink(out);  // a partial file, never a folder of that name
        fail("cannot write ", out);
        return status_failed;
    }
    return 0;
}

int main(int argc, char **argv)
{
    options o;
    if (!parse_options(argc, argv, &o)) {
        fail("usage: glyph_preview FONT TEXT [-o OUT.png] [--preset specified|quality]", "");
        return status_usage;
    }
    std::vector<code_at> codes;
    if (!decode_text(o.text, &codes)) {
        fail("TEXT is not valid UTF-8", "");
        return status_failed;
    }
    if (codes.empty()) {
        fail("TEXT is empty", "");
        return status_failed;
    }
    if (!font_file_readable(o.font)) {
        fprintf(stderr, "glyph_preview: cannot read %s: %s\n", o.font, strerror(errno));
        return status_failed;
    }
    font_atlas *at = font_init();
    font_options preset;
    if (o.quality)
        font_options_quality(&preset);
    else
        font_options_specified(&preset);
    font_set_options(at, &preset);
    if (font_load(at, o.font) != 0) {
        // A failed load leaves the atlas half set up: font_free must not see it.
        fail("not a font: ", o.font);
        return status_failed;
    }
    int status = preview(at, o.text, codes, o.out);
    font_free(at);
    return status;
}
