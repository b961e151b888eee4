// render_quality [--preset specified|quality] [--mag 0.5,1,2,4,8,16]
//                [--range PX] [--border N] [--fit 0|1] [--junction 0|1]
//                [--field bytes|float] [--panels DIR] [--detail] [--glyphs TEXT] FONT...
//
// Measures how well an atlas draws text. For every printable ASCII glyph of
// each font, at each magnification (output pixels per atlas pixel), the
// glyph's tile is drawn the way the reference shader draws it, by the
// module's own CPU drawing (font_draw_quads): the channels sampled
// bilinearly inside the glyph's quad, their median, an edge one output
// pixel wide at the shader contract's edge value and range. The drawing is
// compared with the glyph's true coverage (coverage.h), averaged over four
// sub-pixel placements.
//
// Printed per font and magnification:
//   FONT MAG mean=0.0061 bad50=0.031% bad25=0.14% defective=3
// mean: mean |drawn - true| over the pixels of every glyph's measured area
// (its outline box grown by 2 atlas pixels); bad50, bad25: share of those
// pixels off by more than 0.5 and 0.25; defective: glyphs that show, in some
// placement, a 4-connected group of pixels off by more than 0.5 covering at
// least a quarter of a texel. Then per font:
//   FONT cut=N
// the glyphs whose generated bitmap is larger than what their tile stores.
//
// --range, --border, --fit and --junction set one atlas option over the
// preset (range_px with range_in_pixels 1, border, fit_tile,
// junction_correction), to measure each alone. --field float draws the generator's float field instead of the stored
// bytes. --detail adds per line the pixels within 2 output pixels of an
// outline corner that are off by more than 0.5 (corner50) and the glyphs
// drawn with a lit background (boxes), and the defective glyphs themselves.
// --panels DIR writes, per glyph and
// magnification, one PNG of the first placement: drawn, true, error (red
// where drawn too bright, blue where too dark). --glyphs TEXT measures only
// the printable ASCII characters of TEXT.
//
// Index: options; glyph data; drawing; measuring; panels; program.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <stb_image_write.h>
#include <stb_truetype.h>

#include "coverage.h"
#include "font.h"
#include "font_options.h"
#include "font_private.h"

static const unsigned first_code = 33, last_code = 126;  // printable ASCII
static const double margin_px = 2.0;       // atlas pixels measured around the outline box
static const double flatten_piece = 0.25;  // output pixels, longest flattened piece
static const int sub_rows = 16;            // coverage sub-rows per output pixel row
static const double placements[][2] = {{0.0, 0.0}, {0.5, 0.25}, {0.25, 0.75}, {0.75, 0.5}};
static const int placement_count = sizeof placements / sizeof placements[0];
static const float bad_far = 0.5f, bad_near = 0.25f;
static const double corner_radius_px = 2.0;  // output pixels
static const double corner_cos = 0.985;      // tangents turning by more than ~10 degrees
static const float box_lit = 0.05f;          // mean background drawn above this: a box
static const int status_usage = 2, status_failed = 1;

// --- Options ----------------------------------------------------------------

struct tool_options {
    font_options atlas;
    std::vector<double> mags;
    bool float_field = false;
    bool detail = false;
    const char *panels = nullptr;
    const char *only = nullptr;  // --glyphs: the characters measured, or all
    // Single options over the preset, applied once all arguments are read.
    std::vector<std::pair<std::string, std::string>> overrides;
    std::vector<const char *> fonts;
};

static bool parse_mags(const char *list, std::vector<double> *mags)
{
    mags->clear();
    const char *at = list;
    while (*at) {
        char *end = nullptr;
        errno = 0;
        double m = strtod(at, &end);
        if (end == at || errno || !(m >= 0.125 && m <= 64))
            return false;
        mags->push_back(m);
        at = end;
        if (*at == ',')
            at++;
        else if (*at)
            return false;
    }
    return !mags->empty();
}

static bool parse_args(int argc, char **argv, tool_options *o)
{
    font_options_specified(&o->atlas);
    o->mags = {0.5, 1, 2, 4, 8, 16};
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--preset" && has_value) {
            std::string p = argv[++i];
            if (p == "quality")
                font_options_quality(&o->atlas);
            else if (p == "specified")
                font_options_specified(&o->atlas);
            else
                return false;
        } else if (a == "--mag" && has_value) {
            if (!parse_mags(argv[++i], &o->mags))
                return false;
        } else if (a == "--field" && has_value) {
            std::string f = argv[++i];
            if (f != "bytes" && f != "float")
                return false;
            o->float_field = f == "float";
        } else if (a == "--panels" && has_value) {
            o->panels = argv[++i];
        } else if ((a == "--range" || a == "--border" || a == "--fit" || a == "--junction") &&
                   has_value) {
            o->overrides.push_back({a, argv[++i]});
        } else if (a == "--glyphs" && has_value) {
            o->only = argv[++i];
        } else if (a == "--detail") {
            o->detail = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return false;
        } else {
            o->fonts.push_back(argv[i]);
        }
    }
    for (const auto &ov : o->overrides) {
        char *end = nullptr;
        double v = strtod(ov.second.c_str(), &end);
        if (end == ov.second.c_str() || *end || !(v >= 0 && v <= 1000))
            return false;
        if (ov.first == "--range") {
            o->atlas.range_in_pixels = 1;
            o->atlas.range_px = (float)v;
        } else if (ov.first == "--border") {
            o->atlas.border = (uint32_t)v;
        } else if (ov.first == "--fit") {
            o->atlas.fit_tile = (int)v;
        } else {
            o->atlas.junction_correction = (int)v;
        }
    }
    return !o->fonts.empty();
}

// --- Glyph data -------------------------------------------------------------

// What one glyph's drawing needs: its tile and its float field (both with
// the top-left texel at (x, y) in atlas pixels, y up, texel (i, j) sampling
// (x + i, y - j)) and its outline in atlas pixels.
struct glyph_data {
    unsigned code;
    int32_t x, y;
    int tile_w, tile_h;
    uint32_t u, v;                    // the tile's top-left texel in the atlas
    int field_w, field_h;
    std::vector<float> field;         // RGB floats, the generator's whole bitmap
    std::vector<stbtt_vertex> outline;
    float scale;                      // font units to atlas pixels
    double box[4];                    // outline box, atlas pixels: x0, y0, x1, y1
    std::vector<coverage_point> corners;
    bool cut;
};

// How glyphs are drawn: the stored bytes through the module's own CPU
// drawing of the reference shader, or the float field the same way from
// the generator's floats.
struct drawing {
    const font_atlas *atlas;  // loaded; its tiles hold every glyph measured
    bool float_field;
    float field_texels;  // distance one float field unit spans
};

// Corners: joins of two segments whose tangents turn by more than ~10 degrees.
static void find_corners(glyph_data *d)
{
    const std::vector<stbtt_vertex> &v = d->outline;
    auto out_tangent = [&](size_t k, double *tx, double *ty) {  // leaving vertex k - 1
        double px = v[k - 1].x, py = v[k - 1].y;
        double cx = v[k].type == STBTT_vline ? v[k].x : v[k].cx;
        double cy = v[k].type == STBTT_vline ? v[k].y : v[k].cy;
        *tx = cx - px, *ty = cy - py;
        if (*tx == 0 && *ty == 0)
            *tx = v[k].x - px, *ty = v[k].y - py;
    };
    auto in_tangent = [&](size_t k, double *tx, double *ty) {  // arriving at vertex k
        double cx = v[k].x, cy = v[k].y;
        double px = v[k].type == STBTT_vcubic ? v[k].cx1 : v[k].type == STBTT_vcurve ? v[k].cx : v[k - 1].x;
        double py = v[k].type == STBTT_vcubic ? v[k].cy1 : v[k].type == STBTT_vcurve ? v[k].cy : v[k - 1].y;
        *tx = cx - px, *ty = cy - py;
        if (*tx == 0 && *ty == 0)
            *tx = cx - v[k - 1].x, *ty = cy - v[k - 1].y;
    };
    size_t start = 0;
    for (size_t k = 0; k <= v.size(); k++) {
        if (k < v.size() && v[k].type != STBTT_vmove)
            continue;
        // Contour start..k-1: segments start+1..k-1; the last one joins the first.
        for (size_t s = start + 1; s < k; s++) {
            size_t next = s + 1 < k ? s + 1 : start + 1;
            double ax, ay, bx, by;
            in_tangent(s, &ax, &ay);
            out_tangent(next, &bx, &by);
            double la = hypot(ax, ay), lb = hypot(bx, by);
            if (la == 0 || lb == 0)
                continue;
            if ((ax * bx + ay * by) / (la * lb) < corner_cos)
                d->corners.push_back({v[s].x * (double)d->scale, v[s].y * (double)d->scale});
        }
        start = k;
    }
}

static bool load_glyph(font_atlas *at, unsigned code, glyph_data *d)
{
    const font_glyph *g = font_get_glyph_texture(at, code);
    if (!g)
        return false;
    d->code = code;
    font_glyph_offset(at, code, &d->x, &d->y);
    d->tile_w = (int)g->w;
    d->tile_h = (int)g->h;
    d->u = g->u;
    d->v = g->v;
    msdf_Result r = {};
    d->field_w = d->field_h = 0;
    if (font_generate(at, code, &r)) {
        d->field_w = r.width;
        d->field_h = r.height;
        d->field.assign(r.rgb, r.rgb + 3 * (size_t)r.width * (size_t)r.height);
        at->priv.ctx.free(r.rgb, at->priv.ctx.ctx);
    }
    d->cut = d->field_w > d->tile_w || d->field_h > d->tile_h;
    d->scale = at->priv.scale;
    stbtt_fontinfo *stb = &at->priv.stb;
    int idx = font_glyph_index(at, code);
    stbtt_vertex *verts = nullptr;
    int n = idx != font_glyph_refused ? stbtt_GetGlyphShape(stb, idx, &verts) : 0;
    d->outline.assign(verts, verts + n);
    stbtt_FreeShape(stb, verts);
    d->box[0] = d->box[1] = INFINITY;
    d->box[2] = d->box[3] = -INFINITY;
    for (const stbtt_vertex &v : d->outline) {
        d->box[0] = std::min(d->box[0], v.x * (double)d->scale);
        d->box[1] = std::min(d->box[1], v.y * (double)d->scale);
        d->box[2] = std::max(d->box[2], v.x * (double)d->scale);
        d->box[3] = std::max(d->box[3], v.y * (double)d->scale);
    }
    find_corners(d);
    return true;
}

// --- Drawing ----------------------------------------------------------------

// The output grid of one glyph at one magnification and placement: output
// pixel (i, j) has its centre at atlas point (x0 + (i + 0.5 - sx) / mag,
// y1 - (j + 0.5 - sy) / mag).
struct grid {
    double mag, sx, sy, x0, y1;
    int width, height;
};

static grid grid_for(const glyph_data &d, double mag, int placement)
{
    grid g;
    g.mag = mag;
    g.sx = placements[placement][0];
    g.sy = placements[placement][1];
    g.x0 = d.box[0] - margin_px;
    g.y1 = d.box[3] + margin_px;
    g.width = (int)ceil((d.box[2] - d.box[0] + 2 * margin_px) * mag + 1);
    g.height = (int)ceil((d.box[3] - d.box[1] + 2 * margin_px) * mag + 1);
    return g;
}

static coverage_point to_output(const grid &g, double x, double y)
{
    return {(x - g.x0) * g.mag + g.sx, (g.y1 - y) * g.mag + g.sy};
}

static std::vector<float> true_coverage(const glyph_data &d, const grid &g)
{
    coverage_outline o;
    double s = d.scale;
    for (const stbtt_vertex &v : d.outline) {
        coverage_point p = to_output(g, v.x * s, v.y * s);
        if (o.starts.empty() && v.type != STBTT_vmove)  // drawn before any move: from the origin
            coverage_begin_contour(&o, to_output(g, 0, 0));
        if (v.type == STBTT_vmove) {
            coverage_begin_contour(&o, p);
        } else if (v.type == STBTT_vline) {
            coverage_line(&o, p);
        } else if (v.type == STBTT_vcurve) {
            coverage_quadratic(&o, to_output(g, v.cx * s, v.cy * s), p, flatten_piece);
        } else if (v.type == STBTT_vcubic) {
            coverage_cubic(&o, to_output(g, v.cx * s, v.cy * s), to_output(g, v.cx1 * s, v.cy1 * s),
                           p, flatten_piece);
        }
    }
    return coverage_render(o, g.width, g.height, sub_rows);
}

static float channel(const glyph_data &d, int i, int j, int c)
{
    return d.field[3 * ((size_t)j * (size_t)d.field_w + (size_t)i) + (size_t)c];
}

static float median3(float a, float b, float c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The float field drawn as the reference shader draws bytes, at field
// position (fi, fj): 0 outside the quad, else the median of the bilinear
// channels (edges clamped) through an edge one output pixel wide. Unlike
// bytes, the floats span every distance, so no least screen range applies.
static float shade_field(const glyph_data &d, float field_texels, double fi, double fj, double mag)
{
    if (fi < -0.5 || fj < -0.5 || fi >= d.field_w - 0.5 || fj >= d.field_h - 0.5)
        return 0.0f;
    double ci = std::min(std::max(fi, 0.0), (double)(d.field_w - 1));
    double cj = std::min(std::max(fj, 0.0), (double)(d.field_h - 1));
    int i = std::min((int)ci, std::max(d.field_w - 2, 0)), j = std::min((int)cj, std::max(d.field_h - 2, 0));
    int i1 = std::min(i + 1, d.field_w - 1), j1 = std::min(j + 1, d.field_h - 1);
    float ax = (float)(ci - i), ay = (float)(cj - j);
    float v[3];
    for (int c = 0; c < 3; c++) {
        float upper = channel(d, i, j, c) + (channel(d, i1, j, c) - channel(d, i, j, c)) * ax;
        float lower = channel(d, i, j1, c) + (channel(d, i1, j1, c) - channel(d, i, j1, c)) * ax;
        v[c] = upper + (lower - upper) * ay;
    }
    float a = (median3(v[0], v[1], v[2]) - 0.5f) * field_texels * (float)mag + 0.5f;
    return a < 0 ? 0.0f : a > 1 ? 1.0f : a;
}

// The tile's quad: its texel rectangle over the glyph's texels, whose
// centres sample whole atlas pixels, mapped onto the output grid.
static font_quad tile_quad(const glyph_data &d, const grid &g)
{
    font_quad q = {};
    coverage_point top_left = to_output(g, d.x - 0.5, d.y + 0.5);
    coverage_point bottom_right = to_output(g, d.x + d.tile_w - 0.5, d.y - d.tile_h + 0.5);
    q.x0 = (float)top_left.x;
    q.y0 = (float)top_left.y;
    q.x1 = (float)bottom_right.x;
    q.y1 = (float)bottom_right.y;
    q.tx0 = (float)d.u;
    q.ty0 = (float)d.v;
    q.tx1 = (float)(d.u + d.tile_w);
    q.ty1 = (float)(d.v + d.tile_h);
    q.codepoint = d.code;
    return q;
}

static std::vector<float> drawn(const glyph_data &d, const drawing &how, const grid &g)
{
    std::vector<float> out((size_t)g.width * (size_t)g.height, 0.0f);
    if (!how.float_field) {
        std::vector<unsigned char> pixels(out.size(), 0);
        font_quad q = tile_quad(d, g);
        font_draw_quads(how.atlas, &q, 1, pixels.data(), (uint32_t)g.width, (uint32_t)g.height, (size_t)g.width);
        for (size_t k = 0; k < out.size(); k++)
            out[k] = (float)pixels[k] / 255.0f;
        return out;
    }
    for (int j = 0; j < g.height; j++)
        for (int i = 0; i < g.width; i++) {
            double x = g.x0 + (i + 0.5 - g.sx) / g.mag, y = g.y1 - (j + 0.5 - g.sy) / g.mag;
            out[(size_t)j * g.width + i] = shade_field(d, how.field_texels, x - d.x, d.y - y, g.mag);
        }
    return out;
}

// --- Measuring --------------------------------------------------------------

struct tally {
    double error = 0;
    long pixels = 0, bad50 = 0, bad25 = 0, corner50 = 0;
    int defective = 0, boxes = 0;
    std::string defective_glyphs;
    void add(const tally &o)
    {
        error += o.error;
        pixels += o.pixels;
        bad50 += o.bad50;
        bad25 += o.bad25;
        corner50 += o.corner50;
        defective += o.defective;
        boxes += o.boxes;
        defective_glyphs += o.defective_glyphs;
    }
};

// Largest 4-connected group of pixels off by more than bad_far.
static long largest_group(const std::vector<float> &err, int width, int height)
{
    std::vector<char> seen(err.size(), 0);
    std::vector<size_t> stack;
    long largest = 0;
    for (size_t start = 0; start < err.size(); start++) {
        if (seen[start] || !(err[start] > bad_far))
            continue;
        long size = 0;
        stack.push_back(start);
        seen[start] = 1;
        while (!stack.empty()) {
            size_t p = stack.back();
            stack.pop_back();
            size++;
            int x = (int)(p % width), y = (int)(p / width);
            const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto &s : step) {
                int nx = x + s[0], ny = y + s[1];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                size_t q = (size_t)ny * width + nx;
                if (!seen[q] && err[q] > bad_far) {
                    seen[q] = 1;
                    stack.push_back(q);
                }
            }
        }
        largest = std::max(largest, size);
    }
    return largest;
}

static bool near_corner(const glyph_data &d, const grid &g, int i, int j)
{
    for (const coverage_point &c : d.corners) {
        coverage_point o = to_output(g, c.x, c.y);
        if (hypot(i + 0.5 - o.x, j + 0.5 - o.y) <= corner_radius_px)
            return true;
    }
    return false;
}

// Background: pixels more than one output pixel (and half an atlas pixel)
// outside the outline box.
static bool background(const glyph_data &d, const grid &g, int i, int j)
{
    double x = g.x0 + (i + 0.5 - g.sx) / g.mag, y = g.y1 - (j + 0.5 - g.sy) / g.mag;
    double gap = std::max(1.0 / g.mag, 0.5);
    return x < d.box[0] - gap || x > d.box[2] + gap || y < d.box[1] - gap || y > d.box[3] + gap;
}

static void write_panels(const char *dir, const char *font, const glyph_data &d, double mag,
                         const grid &g, const std::vector<float> &shown, const std::vector<float> &truth);

static tally measure_glyph(const glyph_data &d, const drawing &how, double mag, const char *panels,
                           const char *font)
{
    tally out;
    if (d.outline.empty())
        return out;
    bool defective = false, boxed = false;
    long quarter_texel = std::max(1L, (long)floor(mag * mag / 4.0));
    for (int p = 0; p < placement_count; p++) {
        grid g = grid_for(d, mag, p);
        std::vector<float> truth = true_coverage(d, g);
        std::vector<float> shown = drawn(d, how, g);
        std::vector<float> err(truth.size());
        double lit = 0;
        long back = 0;
        for (int j = 0; j < g.height; j++)
            for (int i = 0; i < g.width; i++) {
                size_t k = (size_t)j * g.width + i;
                float e = fabsf(shown[k] - truth[k]);
                err[k] = e;
                out.error += e;
                out.pixels++;
                out.bad50 += e > bad_far;
                out.bad25 += e > bad_near;
                if (e > bad_far && near_corner(d, g, i, j))
                    out.corner50++;
                if (background(d, g, i, j)) {
                    lit += shown[k];
                    back++;
                }
            }
        defective |= largest_group(err, g.width, g.height) >= quarter_texel;
        boxed |= back > 0 && lit / back > box_lit;
        if (panels && p == 0)
            write_panels(panels, font, d, mag, g, shown, truth);
    }
    out.defective = defective;
    if (defective)
        out.defective_glyphs = std::string(1, (char)d.code);
    out.boxes = boxed;
    return out;
}

// --- Panels -----------------------------------------------------------------

static void write_panels(const char *dir, const char *font, const glyph_data &d, double mag,
                         const grid &g, const std::vector<float> &shown, const std::vector<float> &truth)
{
    int gap = 4, w = 3 * g.width + 2 * gap;
    std::vector<unsigned char> rgb(3 * (size_t)w * (size_t)g.height, 64);
    for (int j = 0; j < g.height; j++)
        for (int i = 0; i < g.width; i++) {
            size_t k = (size_t)j * g.width + i;
            unsigned char *a = &rgb[3 * ((size_t)j * w + i)];
            unsigned char *b = a + 3 * (g.width + gap), *c = b + 3 * (g.width + gap);
            a[0] = a[1] = a[2] = (unsigned char)lroundf(shown[k] * 255);
            b[0] = b[1] = b[2] = (unsigned char)lroundf(truth[k] * 255);
            float e = shown[k] - truth[k];
            c[0] = (unsigned char)lroundf(std::max(e, 0.0f) * 255);
            c[1] = 0;
            c[2] = (unsigned char)lroundf(std::max(-e, 0.0f) * 255);
        }
    const char *base = strrchr(font, '/');
    char suffix[64];
    snprintf(suffix, sizeof suffix, "-%u-%gx.png", d.code, mag);
    std::string name = std::string(dir) + "/" + (base ? base + 1 : font) + suffix;
    if (!stbi_write_png(name.c_str(), w, g.height, 3, rgb.data(), 3 * w))
        fprintf(stderr, "render_quality: cannot write %s\n", name.c_str());
}

// --- Program ----------------------------------------------------------------

// The glyphs' tallies at one magnification, on a few threads.
static tally measure_all(const std::vector<glyph_data> &glyphs, const drawing &how,
                         const tool_options &o, double mag, const char *font)
{
    unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<tally> part(threads);
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; k++)
        pool.emplace_back([&, k] {
            for (size_t i = k; i < glyphs.size(); i += threads) {
                const glyph_data &d = glyphs[i];
                bool empty = how.float_field ? d.field_w == 0 : d.tile_w == 0;
                bool chosen = !o.only || strchr(o.only, (int)d.code);
                if (!empty && chosen)
                    part[k].add(measure_glyph(d, how, mag, o.panels, font));
            }
        });
    tally all;
    for (unsigned k = 0; k < threads; k++) {
        pool[k].join();
        all.add(part[k]);
    }
    return all;
}

static int measure_font(const char *path, const tool_options &o)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "render_quality: cannot read %s: %s\n", path, strerror(errno));
        return status_failed;
    }
    fclose(f);
    font_atlas *at = font_init();
    if (font_set_options(at, &o.atlas) != 0) {
        fprintf(stderr, "render_quality: the atlas refuses these options\n");
        font_free(at);
        return status_failed;
    }
    if (font_load(at, path) != 0) {
        fprintf(stderr, "render_quality: not a font: %s\n", path);
        font_free(at);
        return status_failed;
    }
    drawing how;
    how.atlas = at;
    how.float_field = o.float_field;
    how.field_texels = font_pixels_per_value(at->priv.scale, glyph_range);
    std::vector<glyph_data> glyphs(last_code - first_code + 1);
    int cut = 0;
    for (unsigned code = first_code; code <= last_code; code++) {
        glyph_data &d = glyphs[code - first_code];
        if (!load_glyph(at, code, &d)) {
            fprintf(stderr, "render_quality: the glyph cache refused %u\n", code);
            font_free(at);
            return status_failed;
        }
        cut += d.cut;
    }
    for (double mag : o.mags) {
        tally t = measure_all(glyphs, how, o, mag, path);
        double n = t.pixels ? (double)t.pixels : 1.0;
        printf("%s %g mean=%.4f bad50=%.3f%% bad25=%.2f%% defective=%d", path, mag, t.error / n,
               100.0 * t.bad50 / n, 100.0 * t.bad25 / n, t.defective);
        if (o.detail)
            printf(" corner50=%ld boxes=%d glyphs=%s", t.corner50, t.boxes, t.defective_glyphs.c_str());
        printf("\n");
        fflush(stdout);
    }
    printf("%s cut=%d\n", path, cut);
    font_free(at);
    return 0;
}

int main(int argc, char **argv)
{
    tool_options o;
    if (!parse_args(argc, argv, &o)) {
        fprintf(stderr, "usage: render_quality [--preset specified|quality] [--mag 0.5,1,2,4,8,16] "
                        "[--range PX] [--border N] [--fit 0|1] [--junction 0|1] [--field bytes|float] [--panels DIR] [--detail] [--glyphs TEXT] FONT...\n");
        return status_usage;
    }
    int status = 0;
    for (const char *font : o.fonts)
        if (measure_font(font, o) != 0)
            status = status_failed;
    return status;
}
