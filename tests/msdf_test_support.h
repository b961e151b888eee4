// Test support for the generator's stages: an allocator context that logs
// every block it hands out and takes back, and builders for edges and
// contours in shape units.
#ifndef MSDF_TEST_SUPPORT_H
#define MSDF_TEST_SUPPORT_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <dirent.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stages.h"
#include "util.h"

#if defined(__SANITIZE_ADDRESS__)
#define TR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TR_SANITIZED 1
#endif
#endif

// Blocks in the order obtained; releases in the order made, each as the
// index of the live block it released (-1: a block the log never handed out,
// such as the font reader's vertex array).
struct AllocLog {
    std::vector<void *> blocks;
    std::vector<size_t> sizes;
    std::vector<bool> live;
    std::vector<int> released;
};

inline void *log_alloc(size_t size, void *ctx)
{
    AllocLog *log = (AllocLog *)ctx;
    void *p = malloc(size ? size : 1);
    log->blocks.push_back(p);
    log->sizes.push_back(size);
    log->live.push_back(true);
    return p;
}

inline void log_free(void *ptr, void *ctx)
{
    AllocLog *log = (AllocLog *)ctx;
    int index = -1;
    for (int i = (int)log->blocks.size() - 1; i >= 0; i--) {
        if (log->live[i] && log->blocks[i] == ptr) {
            index = i;
            log->live[i] = false;
            break;
        }
    }
    log->released.push_back(index);
    free(ptr);
}

inline msdf_AllocCtx logging_ctx(AllocLog *log)
{
    msdf_AllocCtx ctx = {log_alloc, log_free, log};
    return ctx;
}

// Releases whatever is still live, for contexts whose free is null.
inline void free_live_blocks(AllocLog *log)
{
    for (size_t i = 0; i < log->blocks.size(); i++)
        if (log->live[i]) {
            free(log->blocks[i]);
            log->live[i] = false;
        }
}

inline int live_count(const AllocLog &log)
{
    int n = 0;
    for (bool b : log.live)
        n += b;
    return n;
}

struct Pt {
    float x, y;
};

inline msdf_EdgeSegment make_edge(int type, std::initializer_list<Pt> pts,
                                  int color = msdf_edgeColor_white)
{
    msdf_EdgeSegment e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.color = color;
    int i = 0;
    for (Pt p : pts) {
        e.p[i][0] = p.x;
        e.p[i][1] = p.y;
        i++;
    }
    return e;
}

inline msdf_EdgeSegment line(Pt a, Pt b) { return make_edge(2, {a, b}); }
inline msdf_EdgeSegment quad(Pt a, Pt c, Pt b) { return make_edge(3, {a, c, b}); }
inline msdf_EdgeSegment cubic(Pt a, Pt c1, Pt c2, Pt b) { return make_edge(4, {a, c1, c2, b}); }

// A contour whose edge block comes from ctx, as the stages expect.
inline msdf_Contour make_contour(const std::vector<msdf_EdgeSegment> &edges,
                                 const msdf_AllocCtx *ctx)
{
    msdf_Contour c;
    c.edges = (msdf_EdgeSegment *)msdf_obtain(ctx, (edges.size() + 1) * sizeof(msdf_EdgeSegment));
    if (!edges.empty())
        memcpy(c.edges, edges.data(), edges.size() * sizeof(msdf_EdgeSegment));
    c.edge_count = edges.size();
    return c;
}

// The closed polygon through the points, as lines.
inline std::vector<msdf_EdgeSegment> polygon(const std::vector<Pt> &pts)
{
    std::vector<msdf_EdgeSegment> edges;
    for (size_t i = 0; i < pts.size(); i++)
        edges.push_back(line(pts[i], pts[(i + 1) % pts.size()]));
    return edges;
}

inline void release_contours(std::vector<msdf_Contour> &contours, const msdf_AllocCtx *ctx)
{
    for (msdf_Contour &c : contours)
        msdf_release(ctx, c.edges);
    contours.clear();
}

// A bitmap frame of w x h texels whose column 0 and bottom row sample the
// pixel (translateX, translateY); flipped_box gives a box with iy0 > iy1.
inline msdf_Geometry frame(int w, int h, int translateX, int translateY, bool flipped_box = false)
{
    msdf_Geometry g;
    memset(&g, 0, sizeof g);
    g.w = w;
    g.h = h;
    g.translateX = translateX;
    g.translateY = translateY;
    g.iy0 = flipped_box ? 1 : 0;
    g.iy1 = flipped_box ? 0 : 1;
    return g;
}

// A small deterministic generator: coordinates on the 1/64 grid of shape
// units, as fonts give, and arbitrary floats.
struct Random {
    uint64_t state = 0x9e3779b97f4a7c15u;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    float grid(int span) { return (float)((int)(next() % (uint64_t)(128 * span)) - 64 * span) / 64; }
    float any(float span) { return span * ((float)(next() % 2000001) / 1000000.0f - 1.0f); }
};

// Contours from edge lists, coloured by the generator's own colouring
// unless kept as given.
struct Shape {
    AllocLog log;
    msdf_AllocCtx ctx;
    std::vector<msdf_Contour> contours;
    int *windings = nullptr;

    Shape(const std::vector<std::vector<msdf_EdgeSegment>> &edges, bool colour)
    {
        ctx = logging_ctx(&log);
        for (const auto &c : edges)
            contours.push_back(make_contour(c, &ctx));
        if (colour)
            msdf_colorEdges(contours.data(), contours.size(), &ctx);
        windings = msdf_windings(contours.data(), contours.size(), &ctx);
    }
    ~Shape()
    {
        release_contours(contours, &ctx);
        msdf_release(&ctx, windings);
    }
};

// The round-th random edge of a series: line, quadratic and cubic in turn,
// with points on the grid within +-16 shape units on even rounds and
// anywhere within +-20 on odd ones.
inline msdf_EdgeSegment random_edge(Random &rnd, int round)
{
    int type = 2 + round % 3;
    bool on_grid = round % 2 == 0;
    msdf_EdgeSegment e = make_edge(type, {});
    for (int i = 0; i < type; i++) {
        e.p[i][0] = on_grid ? rnd.grid(16) : rnd.any(20.0f);
        e.p[i][1] = on_grid ? rnd.grid(16) : rnd.any(20.0f);
    }
    return e;
}

// The whole file, or nothing when it cannot be read.
inline std::vector<unsigned char> read_font_bytes(const char *path)
{
    std::vector<unsigned char> data;
    unsigned char *buf = nullptr;
    int len = 0;
    if (read_file(path, &buf, &len) == file_ok) {
        data.assign(buf, buf + len);
        efree(buf);
    }
    return data;
}

// The names of the font files in folder (.ttf, .otf and .bin), in order;
// none when it cannot be read.
inline std::vector<std::string> font_file_names(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    while (dirent *e = d ? readdir(d) : nullptr) {
        std::string name = e->d_name;
        size_t dot = name.rfind('.');
        std::string ext = dot == std::string::npos ? "" : name.substr(dot);
        if (ext == ".ttf" || ext == ".otf" || ext == ".bin")
            names.push_back(name);
    }
    if (d)
        closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// A glyph taken through stages 1 to 10 of msdf_genGlyph: what the field
// evaluation is handed.
struct GlyphShape {
    AllocLog log;
    msdf_AllocCtx ctx;
    msdf_Geometry g;
    stbtt_vertex *verts = nullptr;
    size_t contour_count = 0;
    msdf_Indices *ranges = nullptr;
    msdf_Contour *contours = nullptr;
    int *windings = nullptr;

    GlyphShape(stbtt_fontinfo *font, int glyph, float scale, int border)
    {
        ctx = logging_ctx(&log);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBox(font, glyph, &x0, &y0, &x1, &y1);
        g = msdf_glyphGeometry(x0, y0, x1, y1, border, scale);
        int n = stbtt_GetGlyphShape(font, glyph, &verts);
        contour_count = msdf_countContours(verts, n);
        if (contour_count == 0)
            return;
        ranges = msdf_contourRanges(verts, n, contour_count, &ctx);
        contours = msdf_buildContours(verts, ranges, contour_count, &ctx);
        msdf_colorEdges(contours, contour_count, &ctx);
        msdf_splitSingleEdges(contours, contour_count, &ctx);
        windings = msdf_windings(contours, contour_count, &ctx);
    }
    ~GlyphShape()
    {
        for (size_t i = 0; contours && i < contour_count; i++)
            msdf_release(&ctx, contours[i].edges);
        msdf_release(&ctx, contours);
        msdf_release(&ctx, ranges);
        msdf_release(&ctx, windings);
        free(verts);
    }
};

#endif
