// glyph_preview FONT TEXT [-o OUT.png]
//
// Writes one PNG (default preview.png) for judging a font and its atlas by
// eye: the atlas tiles that TEXT used, magnified 4x with nearest-neighbour
// sampling, one per distinct code point in request order; below them TEXT
// drawn from the atlas texels alone, as an MSDF shader draws it (bilinear
// channels, their median, an edge one output pixel wide), at 1x, 2x, 4x and
// 8x the tile size, white on black. Tiles and lines wrap into further rows
// past 4096 output pixels, so long texts stay one readable image.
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
static const int tile_side = 32;        // texels per tile side
static const int tile_zoom = 4;         // output pixels per texel in the tile strip
static const int text_zooms[] = {1, 2, 4, 8};
static const int zoom_count = sizeof text_zooms / sizeof text_zooms[0];
static const int margin = 16;           // output pixels around and between sections
static const int cell_gap = 8;          // output pixels between tiles of the strip
static const int cell_side = tile_side * tile_zoom + cell_gap;
static const int wrap_width = 4096;     // widest row, in output pixels
static const long max_pixels = 1L << 26;
static const unsigned char frame_grey = 64;
static const uint_least32_t replacement_character = 0xFFFD;
static const size_t replacement_bytes = 3;  // U+FFFD written out in UTF-8
// Texels above 127 lie inside the outline: the edge sits halfway to 128.
static const float outline_value = 127.5f / 255.0f;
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
};

static bool parse_options(int argc, char **argv, options *o)
{
    const char *positional[2] = {nullptr, nullptr};
    int count = 0;
    o->out = default_out;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-o") == 0) {
            if (++i == argc)
                return false;
            o->out = argv[i];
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

// The code points of text; false at the first invalid sequence. The decoder
// answers an invalid sequence with U+FFFD of one byte, a real U+FFFD takes
// three.
static bool decode_text(const char *text, std::vector<uint32_t> *codes)
{
    size_t len = strlen(text);
    for (size_t at = 0; at < len;) {
        uint_least32_t cp = 0;
        size_t n = utf8_decode(text + at, len - at, &cp);
        if (cp == replacement_character && n != replacement_bytes)
            return false;
        codes->push_back((uint32_t)cp);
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

// One code point of the text, in text order. Positions are in pixels of the
// atlas size (1x), y up from the baseline.
struct glyph_place {
    uint32_t code;
    float pen;          // origin along the baseline
    int32_t x, y;       // top-left texel of the tile, from the origin
    int w, h;           // texture size; 0 without outline
    int tile;           // index in the tile strip, -1 for a repeat
    int cx[zoom_count]; // per zoom: output column of the origin's texel column
    int cy[zoom_count]; // per zoom: output row of the top of the glyph's row
};

struct layout {
    int top, bottom;    // the texture rows of all glyphs span bottom..top
    int left_pad;       // texels left of the first origin that textures reach
    int tiles;
    int width, height;  // of the image
};

// Pen, offset and texture size of every code point. Sizes come from a first
// request; the texels are read later, right after a second one.
static bool measure(font_atlas *at, const std::vector<uint32_t> &codes,
                    std::vector<glyph_place> *glyphs, int *tiles)
{
    float pen = 0;
    std::vector<uint32_t> seen;
    for (uint32_t code : codes) {
        const font_glyph *g = font_get_glyph_texture(at, code);
        if (!g)
            return false;
        glyph_place p = {};
        p.code = code;
        p.pen = pen;
        font_glyph_offset(at, code, &p.x, &p.y);
        p.w = (int)g->w;
        p.h = (int)g->h;
        p.tile = -1;
        if (std::find(seen.begin(), seen.end(), code) == seen.end()) {
            p.tile = (int)seen.size();
            seen.push_back(code);
        }
        glyphs->push_back(p);
        pen += font_glyph_advance(at, code);
    }
    *tiles = (int)seen.size();
    return true;
}

static void vertical_extent(const std::vector<glyph_place> &glyphs, layout *l)
{
    bool any = false;
    l->top = l->bottom = l->left_pad = 0;
    for (const glyph_place &p : glyphs) {
        if (p.w == 0)
            continue;
        int bottom = p.y - p.h + 1;
        l->top = any ? std::max(l->top, p.y) : p.y;
        l->bottom = any ? std::min(l->bottom, bottom) : bottom;
        l->left_pad = std::max(l->left_pad, -p.x);
        any = true;
    }
}

// Output positions of every glyph at one zoom, starting at output row y;
// returns the row below the last line and widens *width to the widest line.
static int place_rows(std::vector<glyph_place> *glyphs, int z, const layout *l, int y,
                      int *width)
{
    int zoom = text_zooms[z];
    int pitch = (l->top - l->bottom + 1) * zoom;
    float row_pen = 0;
    bool row_empty = true;
    for (glyph_place &p : *glyphs) {
        int origin = (int)lroundf((p.pen - row_pen) * (float)zoom) + l->left_pad * zoom;
        int right = origin + (p.x + p.w) * zoom;
        if (right > wrap_width && !row_empty) {
            row_pen = p.pen;
            y += pitch;
            origin = l->left_pad * zoom;
            right = origin + (p.x + p.w) * zoom;
        }
        row_empty = false;
        p.cx[z] = margin + origin;
        p.cy[z] = y;
        if (right > *width)
            *width = right;
    }
    return y + pitch;
}

static void place_all(std::vector<glyph_place> *glyphs, layout *l)
{
    vertical_extent(*glyphs, l);
    int per_row = wrap_width / cell_side;
    int tile_rows = (l->tiles + per_row - 1) / per_row;
    int strip_width = (l->tiles < per_row ? l->tiles : per_row) * cell_side - cell_gap;
    int width = strip_width;
    int y = margin + tile_rows * cell_side - cell_gap + margin;
    for (int z = 0; z < zoom_count; z++)
        y = place_rows(glyphs, z, l, y, &width) + margin;
    l->width = width + 2 * margin;
    l->height = y;
}

// --- Drawing ---------------------------------------------------------------

struct image {
    std::vector<unsigned char> rgb;
    int width, height;
};

struct tile_view {
    const unsigned char *texels;
    uint32_t stride;    // texels per atlas row
    uint32_t u, v;
    int w, h;
};

// Channel c of tile texel (i, j); black outside the texture.
static unsigned char texel_byte(const tile_view *t, int i, int j, int c)
{
    if (i < 0 || j < 0 || i >= t->w || j >= t->h)
        return 0;
    size_t at = 3 * ((size_t)(t->v + (uint32_t)j) * t->stride + t->u + (uint32_t)i) + (size_t)c;
    return t->texels[at];
}

static float texel(const tile_view *t, int i, int j, int c)
{
    return (float)texel_byte(t, i, j, c) / 255.0f;
}

static void put(image *im, int x, int y, const unsigned char rgb[3])
{
    if (x < 0 || y < 0 || x >= im->width || y >= im->height)
        return;
    unsigned char *px = &im->rgb[3 * ((size_t)y * (size_t)im->width + (size_t)x)];
    px[0] = rgb[0];
    px[1] = rgb[1];
    px[2] = rgb[2];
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

// The tile as stored, each texel a tile_zoom square, in a grey frame.
static void draw_tile(image *im, const tile_view *t, int index)
{
    int per_row = wrap_width / cell_side;
    int x0 = margin + (index % per_row) * cell_side;
    int y0 = margin + (index / per_row) * cell_side;
    draw_frame(im, x0, y0, tile_side * tile_zoom);
    for (int j = 0; j < t->h; j++)
        for (int i = 0; i < t->w; i++) {
            unsigned char rgb[3] = {texel_byte(t, i, j, 0), texel_byte(t, i, j, 1),
                                    texel_byte(t, i, j, 2)};
            for (int k = 0; k < tile_zoom * tile_zoom; k++)
                put(im, x0 + i * tile_zoom + k % tile_zoom, y0 + j * tile_zoom + k / tile_zoom, rgb);
        }
}

// The median of the bilinearly sampled channels at tile position (fx, fj),
// with its change per texel along x and along j.
struct field_sample {
    float value, dx, dj;
};

static field_sample sample_median(const tile_view *t, float fx, float fj)
{
    int i = (int)floorf(fx), j = (int)floorf(fj);
    float ax = fx - (float)i, aj = fj - (float)j;
    field_sample ch[3];
    for (int c = 0; c < 3; c++) {
        float a = texel(t, i, j, c), b = texel(t, i + 1, j, c);
        float d = texel(t, i, j + 1, c), e = texel(t, i + 1, j + 1, c);
        float upper = a + (b - a) * ax, lower = d + (e - d) * ax;
        ch[c].value = upper + (lower - upper) * aj;
        ch[c].dx = (b - a) * (1.0f - aj) + (e - d) * aj;
        ch[c].dj = lower - upper;
    }
    int lo = ch[0].value < ch[1].value ? 0 : 1, hi = 1 - lo;
    if (ch[2].value < ch[lo].value)
        return ch[lo];
    if (ch[2].value > ch[hi].value)
        return ch[hi];
    return ch[2];
}

// Coverage of an output pixel: a linear ramp one output pixel wide across
// the outline value, steered by the field's own slope.
static float coverage(field_sample s, int zoom)
{
    float slope = hypotf(s.dx, s.dj) / (float)zoom;  // value change per output pixel
    float offset = s.value - outline_value;
    if (slope < 1e-6f)
        return offset > 0 ? 1.0f : 0.0f;
    float d = offset / slope + 0.5f;
    return d < 0 ? 0.0f : d > 1 ? 1.0f : d;
}

// Texel i of the tile is centred on output column cx + (x + i + 0.5) * zoom,
// texture row j on output row cy + (top - y + j + 0.5) * zoom. Glyphs meet
// by their brighter pixel, so overlapping tiles do not cut each other.
static void draw_glyph(image *im, const tile_view *t, const glyph_place *p, int z,
                       const layout *l)
{
    int zoom = text_zooms[z];
    int x0 = p->cx[z] + (p->x - 1) * zoom, x1 = p->cx[z] + (p->x + p->w + 1) * zoom;
    int row0 = p->cy[z] + (l->top - p->y) * zoom;
    int y0 = row0 - zoom, y1 = row0 + (p->h + 1) * zoom;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            if (x < 0 || y < 0 || x >= im->width || y >= im->height)
                continue;
            float fx = ((float)(x - p->cx[z]) + 0.5f) / (float)zoom - 0.5f - (float)p->x;
            float fj = ((float)(y - row0) + 0.5f) / (float)zoom - 0.5f;
            float a = coverage(sample_median(t, fx, fj), zoom);
            unsigned char v = (unsigned char)lroundf(a * 255.0f);
            unsigned char *px = &im->rgb[3 * ((size_t)y * (size_t)im->width + (size_t)x)];
            if (v > px[0])
                px[0] = px[1] = px[2] = v;
        }
}

// Requests each glyph again and draws it at once, while its tile still
// holds it: a long text may give its slot to a later glyph.
static bool draw_text(font_atlas *at, const std::vector<glyph_place> &glyphs, const layout *l,
                      image *im)
{
    for (const glyph_place &p : glyphs) {
        const font_glyph *g = font_get_glyph_texture(at, p.code);
        if (!g)
            return false;
        tile_view t;
        t.texels = font_texels(at, &t.stride);
        t.u = g->u;
        t.v = g->v;
        t.w = (int)g->w;
        t.h = (int)g->h;
        if (p.tile >= 0)
            draw_tile(im, &t, p.tile);
        if (t.w == 0)
            continue;
        for (int z = 0; z < zoom_count; z++)
            draw_glyph(im, &t, &p, z, l);
    }
    return true;
}

// --- Program ---------------------------------------------------------------

static int preview(font_atlas *at, const std::vector<uint32_t> &codes, const char *out)
{
    std::vector<glyph_place> glyphs;
    layout l = {};
    if (!measure(at, codes, &glyphs, &l.tiles)) {
        fail("the glyph cache refused a glyph", "");
        return status_failed;
    }
    place_all(&glyphs, &l);
    if ((long)l.width * l.height > max_pixels) {
        fail("TEXT is too long for one preview image", "");
        return status_failed;
    }
    image im;
    im.width = l.width;
    im.height = l.height;
    im.rgb.assign(3 * (size_t)im.width * (size_t)im.height, 0);
    if (!draw_text(at, glyphs, &l, &im)) {
        fail("the glyph cache refused a glyph", "");
        return status_failed;
    }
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
        fail("usage: glyph_preview FONT TEXT [-o OUT.png]", "");
        return status_usage;
    }
    std::vector<uint32_t> codes;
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
    if (font_load(at, o.font) != 0) {
        // A failed load leaves the atlas half set up: font_free must not see it.
        fail("not a font: ", o.font);
        return status_failed;
    }
    int status = preview(at, codes, o.out);
    font_free(at);
    return status;
}
