// libFuzzer target over the generator's stages: each input describes an
// outline as the font reader would hand it over, which runs through shape
// construction, colouring, single-edge splits and windings, then through
// both field evaluations into bitmaps of a few texels a side. The culled
// evaluation must give the reference's floats bit for bit and every value
// must be finite, before and after the correction (the clash pass or
// junction correction) and the orientation mend; otherwise the target
// aborts.
//
// Input: three header bytes (bitmap side; border, correction and box;
// range), then commands of one byte each followed by the bytes they read;
// missing bytes read as 0. A command's low three bits pick what it adds:
//   0 move, 1 line, 2 quadratic, 3 cubic: one vertex whose points are read
//     in the coordinate mode of bits 3-4;
//   4 a line back to the contour's first point;
//   5 a burst of tiny contours (count and step read);
//   6 the last vertex again;
//   7 the last contour again, on top of itself.
// Coordinate modes: 0 a small step from the current point, 1 any 16-bit
// value, 2 an extreme of the 16-bit range, 3 the current point itself.
// Nothing requires a move first, a segment after a move, or a contour to
// close: the stages must take any vertex array.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "junction.h"
#include "stages.h"

static const size_t max_input = 1024;
static const int max_side = 8;  // texels across the box, borders aside
static const uint32_t max_border = 4;
static const float ranges[] = {2.0f / 32.0f, 1.0f / 64.0f, 0.5f, 4.0f};
static const int16_t extremes[] = {-32768, -32767, -1, 0, 1, 32766, 32767};
static const unsigned max_burst = 16;
// The most work an input may ask of the reference evaluation, which
// measures every edge from every texel, in the generator's work units
// (about a nanosecond each unsanitized, ten here): a glyph's work is bounded
// before the stages, not in them. Larger inputs are skipped. 40,000 texels
// times vertices, the bound before, let the two evaluations of a cubic
// outline take 80 ms; under this one they took 12 ms at most over a grown
// corpus, the runs went about four times as fast, and 90% of the executions
// still ran the stages. A few texels still take hundreds of edges, beyond
// the tables on the stack.
static const uint64_t max_work = 500000;

struct byte_reader {
    const uint8_t *data;
    size_t size, at;

    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int16_t word()
    {
        uint16_t hi = byte();
        return (int16_t)(uint16_t)(hi << 8 | byte());
    }
};

struct outline {
    std::vector<stbtt_vertex> verts;
    size_t contour_start = 0;  // index of the last move, or 0
    int16_t x = 0, y = 0;      // the current point
};

static stbtt_vertex_type clamp16(int v)
{
    return (stbtt_vertex_type)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

static void read_point(byte_reader *in, int mode, const outline &o, stbtt_vertex_type *x,
                       stbtt_vertex_type *y)
{
    switch (mode) {
    case 0:
        *x = clamp16(o.x + (int8_t)in->byte());
        *y = clamp16(o.y + (int8_t)in->byte());
        break;
    case 1:
        *x = in->word();
        *y = in->word();
        break;
    case 2:
        *x = extremes[in->byte() % (sizeof extremes / sizeof *extremes)];
        *y = extremes[in->byte() % (sizeof extremes / sizeof *extremes)];
        break;
    default:
        *x = o.x;
        *y = o.y;
        break;
    }
}

static void add(outline *o, unsigned char type, stbtt_vertex_type x, stbtt_vertex_type y,
                stbtt_vertex_type cx, stbtt_vertex_type cy, stbtt_vertex_type cx1,
                stbtt_vertex_type cy1)
{
    stbtt_vertex v;
    memset(&v, 0, sizeof v);
    v.type = type;
    v.x = x, v.y = y, v.cx = cx, v.cy = cy, v.cx1 = cx1, v.cy1 = cy1;
    if (type == STBTT_vmove)
        o->contour_start = o->verts.size();
    o->verts.push_back(v);
    o->x = x, o->y = y;
}

static void add_segment(byte_reader *in, outline *o, unsigned char type, int mode)
{
    stbtt_vertex_type cx = 0, cy = 0, cx1 = 0, cy1 = 0, x = 0, y = 0;
    if (type == STBTT_vcurve || type == STBTT_vcubic)
        read_point(in, mode, *o, &cx, &cy);
    if (type == STBTT_vcubic)
        read_point(in, mode, *o, &cx1, &cy1);
    read_point(in, mode, *o, &x, &y);
    add(o, type, x, y, cx, cy, cx1, cy1);
}

// Triangles of one to three units, each moved by a step from the last.
static void add_burst(byte_reader *in, outline *o)
{
    unsigned count = in->byte() % max_burst + 1;
    int step_x = (int8_t)in->byte(), step_y = (int8_t)in->byte();
    for (unsigned i = 0; i < count; i++) {
        int x0 = o->x + step_x, y0 = o->y + step_y;
        add(o, STBTT_vmove, clamp16(x0), clamp16(y0), 0, 0, 0, 0);
        add(o, STBTT_vline, clamp16(x0 + 1 + (int)(i % 3)), clamp16(y0), 0, 0, 0, 0);
        add(o, STBTT_vline, clamp16(x0), clamp16(y0 + 1), 0, 0, 0, 0);
        add(o, STBTT_vline, clamp16(x0), clamp16(y0), 0, 0, 0, 0);
    }
}

static void repeat_contour(outline *o)
{
    size_t start = o->contour_start, end = o->verts.size();
    for (size_t i = start; i < end; i++) {
        stbtt_vertex v = o->verts[i];
        add(o, v.type, v.x, v.y, v.cx, v.cy, v.cx1, v.cy1);
    }
    o->contour_start = end;
}

static const unsigned char segment_types[] = {STBTT_vmove, STBTT_vline, STBTT_vcurve,
                                              STBTT_vcubic};

static outline read_outline(byte_reader *in)
{
    outline o;
    while (!in->done()) {
        uint8_t command = in->byte();
        int kind = command & 7, mode = (command >> 3) & 3;
        switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:
            add_segment(in, &o, segment_types[kind], mode);
            break;
        case 4:
            if (o.contour_start < o.verts.size()) {
                const stbtt_vertex &first = o.verts[o.contour_start];
                add(&o, STBTT_vline, first.x, first.y, 0, 0, 0, 0);
            }
            break;
        case 5:
            add_burst(in, &o);
            break;
        case 6:
            if (!o.verts.empty()) {
                stbtt_vertex v = o.verts.back();
                add(&o, v.type, v.x, v.y, v.cx, v.cy, v.cx1, v.cy1);
            }
            break;
        default:
            repeat_contour(&o);
            break;
        }
    }
    return o;
}

// The box of every point the outline names, controls included, as a
// TrueType header box would be.
static void outline_box(const outline &o, int *x0, int *y0, int *x1, int *y1)
{
    *x0 = *y0 = 32767;
    *x1 = *y1 = -32768;
    for (const stbtt_vertex &v : o.verts) {
        int xs[] = {v.x, v.cx, v.cx1}, ys[] = {v.y, v.cy, v.cy1};
        int points = v.type == STBTT_vcubic ? 3 : v.type == STBTT_vcurve ? 2 : 1;
        for (int i = 0; i < points; i++) {
            *x0 = xs[i] < *x0 ? xs[i] : *x0;
            *x1 = xs[i] > *x1 ? xs[i] : *x1;
            *y0 = ys[i] < *y0 ? ys[i] : *y0;
            *y1 = ys[i] > *y1 ? ys[i] : *y1;
        }
    }
    if (*x0 > *x1)
        *x0 = *y0 = *x1 = *y1 = 0;
}

// What the reference evaluation costs: at every texel, the texel itself,
// each contour and the measurement of each edge, weighed by its kind.
static uint64_t reference_work(const outline &o, const msdf_Geometry &g)
{
    uint64_t per_texel = msdf_workTexel;
    for (const stbtt_vertex &v : o.verts) {
        switch (v.type) {
        case STBTT_vmove: per_texel += msdf_workContour; break;
        case STBTT_vline: per_texel += msdf_workLine; break;
        case STBTT_vcurve: per_texel += msdf_workQuadratic; break;
        case STBTT_vcubic: per_texel += msdf_workCubic; break;
        }
    }
    return (uint64_t)g.w * (uint64_t)g.h * per_texel;
}

static void check_finite(const float *bitmap, size_t count, const char *stage)
{
    for (size_t i = 0; i < count; i++) {
        if (!isfinite(bitmap[i])) {
            fprintf(stderr, "value %zu is %g after %s\n", i, (double)bitmap[i], stage);
            abort();
        }
    }
}

static void check_equal(const float *reference, const float *culled, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (memcmp(&reference[i], &culled[i], sizeof(float)) != 0) {
            fprintf(stderr, "value %zu: reference %a, culled %a\n", i, (double)reference[i],
                    (double)culled[i]);
            abort();
        }
    }
}

static float *cleared_bitmap(const msdf_AllocCtx *ctx, const msdf_Geometry &g)
{
    size_t bytes = (size_t)3 * g.w * g.h * sizeof(float);
    float *bitmap = (float *)msdf_obtain(ctx, bytes);
    memset(bitmap, 0, bytes);
    return bitmap;
}

// The stages in the order msdf_genGlyph runs them, stage 11 twice: a
// deliberate copy of its sequence (generate.cpp), which says so too.
static void run_stages(const outline &o, const msdf_Geometry &g, float scale, float range,
                       msdf_Correction correction)
{
    msdf_AllocCtx ctx = msdf_callContext(NULL);
    const stbtt_vertex *verts = o.verts.data();
    int num_verts = (int)o.verts.size();
    size_t count = msdf_countContours(verts, num_verts);
    if (count == 0)
        return;
    msdf_Indices *ranges_of = msdf_contourRanges(verts, num_verts, count, &ctx);
    msdf_Contour *contours = msdf_buildContours(verts, ranges_of, count, &ctx);
    msdf_colorEdges(contours, count, &ctx);
    msdf_splitSingleEdges(contours, count, &ctx);
    int *windings = msdf_windings(contours, count, &ctx);
    double orientation = msdf_outlineOrientation(contours, count);

    float *reference = cleared_bitmap(&ctx, g), *culled = cleared_bitmap(&ctx, g);
    msdf_MultiDistance *sd_reference =
        msdf_evaluateField(reference, &g, scale, range, contours, count, windings, &ctx);
    msdf_MultiDistance *sd_culled =
        msdf_evaluateFieldCulled(culled, &g, scale, range, contours, count, windings, &ctx);
    size_t values = (size_t)3 * g.w * g.h;
    check_equal(reference, culled, values);
    check_finite(culled, values, "the field");
    if (correction == msdf_junctionPass)
        msdf_correctJunctions(culled, &g, scale, contours, count, orientation >= 0, &ctx);
    else
        msdf_correctClashes(culled, g.w, g.h, scale, range, &ctx);
    if (orientation < 0)
        msdf_invertField(culled, g.w, g.h);
    check_finite(culled, values, "the correction and orientation");

    for (size_t i = 0; i < count; i++)
        msdf_release(&ctx, contours[i].edges);
    for (void *block : {(void *)contours, (void *)ranges_of, (void *)windings,
                        (void *)sd_reference, (void *)sd_culled, (void *)reference,
                        (void *)culled})
        msdf_release(&ctx, block);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > max_input)
        return 0;
    byte_reader in = {data, size, 0};
    int side = in.byte() % max_side + 1;
    uint8_t frame = in.byte();
    uint32_t border = frame % (max_border + 1);
    bool box_given = frame & 0x80;
    msdf_Correction correction = frame & 0x40 ? msdf_junctionPass : msdf_clashPass;
    float range = ranges[in.byte() % (sizeof ranges / sizeof *ranges)];
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (box_given) {
        int a = in.word(), b = in.word(), c = in.word(), d = in.word();
        x0 = a < c ? a : c, x1 = a < c ? c : a;
        y0 = b < d ? b : d, y1 = b < d ? d : b;
    }
    outline o = read_outline(&in);
    if (!box_given)
        outline_box(o, &x0, &y0, &x1, &y1);
    // Texels per font unit that fit the larger side of the box into `side`.
    int extent = x1 - x0 > y1 - y0 ? x1 - x0 : y1 - y0;
    float scale = (float)side / (float)(extent > 0 ? extent : 1);
    msdf_Geometry g = msdf_glyphGeometry(x0, y0, x1, y1, border, scale);
    if (reference_work(o, g) > max_work)
        return 0;
    run_stages(o, g, scale, range, correction);
    return 0;
}
