// The generator's work bound: every glyph of the installed DejaVu and
// FreeFont files stays within it at the atlas size; outlines built to cost
// the most are refused within it, before their field or once its counted
// work passes the limit; msdf_genGlyph refuses such a glyph as one without
// contours, releasing every block.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "msdf_test_support.h"

namespace {

const int border = 4;
const float range = 2.0f / 32.0f;
const float atlas_pixels = 32.0f;

// The font files of the packages, as dpkg lists them.
std::vector<std::string> package_fonts()
{
    std::vector<std::string> files;
    FILE *list = popen("dpkg -L fonts-dejavu-core fonts-freefont-otf 2>/dev/null", "r");
    if (!list)
        return files;
    char line[4096];
    while (fgets(line, sizeof line, list)) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        size_t n = path.size();
        if (n > 4 && (path.compare(n - 4, 4, ".ttf") == 0 || path.compare(n - 4, 4, ".otf") == 0))
            files.push_back(path);
    }
    pclose(list);
    return files;
}

// The most work any glyph of one font takes at the atlas size, and the
// glyphs beyond the limit.
struct FontWork {
    std::string path;
    int glyphs = 0;
    uint64_t most = 0;
    int most_glyph = -1;
    uint64_t limit = 0;
    std::vector<int> refused;
};

void measure_font(FontWork *out, int step, int part, int parts)
{
    std::vector<unsigned char> data = read_font_bytes(out->path.c_str());
    stbtt_fontinfo font;
    if (data.empty() || !stbtt_InitFont(&font, data.data(), 0))
        return;
    float scale = stbtt_ScaleForPixelHeight(&font, atlas_pixels);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    out->limit = msdf_workLimitAt(scale, ascent - descent);
    out->glyphs = font.numGlyphs;
    for (int glyph = part * step; glyph < font.numGlyphs; glyph += parts * step) {
        GlyphShape shape(&font, glyph, scale, border);
        if (shape.contour_count == 0)
            continue;
        if (!msdf_withinLimits(&shape.g, shape.contours, shape.contour_count, out->limit)) {
            out->refused.push_back(glyph);
            continue;
        }
        std::vector<float> bitmap(3 * (size_t)shape.g.w * shape.g.h);
        uint64_t work = 0;
        msdf_release(&shape.ctx, msdf_evaluateFieldCulledWithin(
                                     bitmap.data(), &shape.g, scale, range, shape.contours,
                                     shape.contour_count, shape.windings, &shape.ctx, UINT64_MAX,
                                     &work));
        if (work > out->limit)
            out->refused.push_back(glyph);
        if (work > out->most) {
            out->most = work;
            out->most_glyph = glyph;
        }
    }
}

// Every glyph with contours, all of them (every 16th under the sanitizers),
// on a few threads. The figures go to the test's output: the largest share
// of the limit any glyph takes.
TEST(WorkBound, EveryGlyphOfTheInstalledFontsStaysWithinIt)
{
#ifdef TR_SANITIZED
    const int step = 16;
#else
    const int step = 1;
#endif
    std::vector<std::string> files = package_fonts();
    ASSERT_GE(files.size(), 18u) << "fonts-dejavu-core and fonts-freefont-otf";
    // Each font in parts of interleaved glyphs, so that the threads finish
    // together; the parts are merged afterwards.
    const int parts = 4;
    std::vector<FontWork> work(files.size() * parts);
    for (size_t i = 0; i < work.size(); i++)
        work[i].path = files[i / parts];
    std::atomic<size_t> next(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            for (size_t i; (i = next++) < work.size();)
                measure_font(&work[i], step, (int)(i % parts), parts);
        });
    for (std::thread &t : threads)
        t.join();
    std::vector<FontWork> fonts(files.size());
    for (size_t i = 0; i < work.size(); i++) {
        FontWork &f = fonts[i / parts];
        const FontWork &part = work[i];
        f.path = part.path;
        f.glyphs = part.glyphs;
        f.limit = part.limit;
        f.refused.insert(f.refused.end(), part.refused.begin(), part.refused.end());
        if (part.most > f.most) {
            f.most = part.most;
            f.most_glyph = part.most_glyph;
        }
    }
    double largest_share = 0;
    for (const FontWork &f : fonts) {
        EXPECT_GT(f.glyphs, 0) << f.path;
        EXPECT_TRUE(f.refused.empty()) << f.path << ": " << f.refused.size()
                                       << " glyphs refused, the first "
                                       << (f.refused.empty() ? -1 : f.refused[0]);
        double share = (double)f.most / (double)f.limit;
        printf("%-60s %5d glyphs, most work %6.2f M units (glyph %d), %.2f of the limit\n",
               f.path.c_str(), f.glyphs, f.most / 1e6, f.most_glyph, share);
        largest_share = std::max(largest_share, share);
    }
    EXPECT_GT(largest_share, 0.0);
}

// --- Outlines built to cost the most ----------------------------------------

// A square bitmap of side texels sampling shape units 1:1 from (0, 0).
msdf_Geometry square_frame(int side)
{
    return frame(side, side, 0, 0);
}

std::vector<msdf_EdgeSegment> circle(float cx, float cy, float r)
{
    float k = 0.5523f * r;
    return {cubic({cx + r, cy}, {cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}),
            cubic({cx, cy + r}, {cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}),
            cubic({cx - r, cy}, {cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}),
            cubic({cx, cy - r}, {cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy})};
}

// Many coincident edges of each kind, and many small contours: the culled
// evaluation must measure them all at every texel. Each passes the limit;
// the evaluation stops at the first texel whose work does, leaving the
// rest of the bitmap as it was and the context as balanced as ever.
TEST(WorkBound, CountedWorkStopsTheFieldAtTheLimit)
{
    std::vector<msdf_EdgeSegment> lines, quads, cubics;
    for (int i = 0; i < 2000; i++) {
        lines.push_back(line({0, 0}, {40, 40}));
        lines.push_back(line({40, 40}, {0, 0}));
        quads.push_back(quad({0, 0}, {40, 0}, {40, 40}));
        quads.push_back(quad({40, 40}, {0, 40}, {0, 0}));
        cubics.push_back(cubic({0, 0}, {40, 0}, {0, 40}, {40, 40}));
        cubics.push_back(cubic({40, 40}, {0, 40}, {40, 0}, {0, 0}));
    }
    std::vector<std::vector<msdf_EdgeSegment>> rings, dots;
    for (int i = 0; i < 200; i++)
        rings.push_back(circle(20, 20, 2 + 0.08f * (float)i));
    for (int i = 0; i < 400; i++)
        dots.push_back({line({20, 20}, {20, 20}), line({20, 20}, {20, 20}),
                        line({20, 20}, {20, 20})});
    struct Case {
        const char *name;
        std::vector<std::vector<msdf_EdgeSegment>> edges;
    } cases[] = {{"coincident lines", {lines}},
                 {"coincident quadratics", {quads}},
                 {"coincident cubics", {cubics}},
                 {"200 concentric circles", rings},
                 {"400 contours of one point", dots}};
    const msdf_Geometry g = square_frame(48);
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shape o(c.edges, true);
        // Twice what the texels and contours alone take.
        uint64_t limit = 2 * (uint64_t)g.w * g.h *
                         (msdf_workTexel + o.contours.size() * msdf_workContour);
        ASSERT_TRUE(msdf_withinLimits(&g, o.contours.data(), o.contours.size(), limit));
        std::vector<float> bitmap(3 * (size_t)g.w * g.h, -3.0f);
        uint64_t work = 0;
        size_t live = live_count(o.log);
        msdf_release(&o.ctx, msdf_evaluateFieldCulledWithin(bitmap.data(), &g, 1.0f / 64, range,
                                                            o.contours.data(), o.contours.size(),
                                                            o.windings, &o.ctx, limit, &work));
        EXPECT_EQ(live_count(o.log), (int)live);
        EXPECT_GT(work, limit);
        // No more than one texel beyond the limit: at most every edge
        // measured as a cubic, every contour visited, one box test each,
        // and a block's and a tile's lists made before it.
        size_t edges = msdf_edgeCount(o.contours.data(), o.contours.size());
        uint64_t one_texel = msdf_workTexel + edges * (msdf_workCubic + msdf_workBoxTest) +
                             o.contours.size() * msdf_workContour + 2 * edges * msdf_workListing;
        EXPECT_LE(work, limit + one_texel);
        // The texels after the one that passed the limit are untouched; the
        // first one evaluated, at the bottom left, is not.
        EXPECT_GT(std::count(bitmap.begin(), bitmap.end(), -3.0f), 0);
        EXPECT_NE(bitmap[3 * (g.h - 1) * g.w], -3.0f);
    }
}

// Beyond the edge count, or with texels x contours alone past the limit,
// a glyph is refused before any field work; just within, it is not.
TEST(WorkBound, LimitsJudgedBeforeTheField)
{
    std::vector<msdf_EdgeSegment> many;
    for (int i = 0; i < msdf_maxEdges; i++)
        many.push_back(line({(float)(i % 7), 0}, {(float)(i % 7), 1}));
    Shape at_most({many}, true);
    msdf_Geometry small = square_frame(8);
    EXPECT_TRUE(msdf_withinLimits(&small, at_most.contours.data(), 1, msdf_workLimit));
    many.push_back(line({0, 1}, {0, 0}));
    Shape beyond({many}, true);
    EXPECT_FALSE(msdf_withinLimits(&small, beyond.contours.data(), 1, msdf_workLimit));

    std::vector<std::vector<msdf_EdgeSegment>> dots(100, {line({1, 1}, {2, 2})});
    Shape o(dots, true);
    // texels x (texel + 100 contours) work units against the limit.
    uint64_t per_texel = msdf_workTexel + 100 * msdf_workContour;
    for (int side : {16, 64, 200}) {
        msdf_Geometry g = square_frame(side);
        uint64_t least = (uint64_t)side * side * per_texel;
        EXPECT_TRUE(msdf_withinLimits(&g, o.contours.data(), 100, least));
        EXPECT_FALSE(msdf_withinLimits(&g, o.contours.data(), 100, least - 1));
    }
}

TEST(WorkBound, LimitGrowsWithTheSquareOfTheLineAboveTheAtlasSize)
{
    const int line_height = 2048;
    float atlas_scale = atlas_pixels / line_height;
    EXPECT_EQ(msdf_workLimitAt(atlas_scale, line_height), msdf_workLimit);
    EXPECT_EQ(msdf_workLimitAt(atlas_scale / 4, line_height), msdf_workLimit);
    EXPECT_EQ(msdf_workLimitAt(atlas_scale * 4, line_height), 16 * msdf_workLimit);
    // Metrics a damaged font may give: no line height, a huge scale.
    EXPECT_EQ(msdf_workLimitAt(atlas_scale, 0), msdf_workLimit);
    EXPECT_EQ(msdf_workLimitAt(atlas_scale, -5), msdf_workLimit);
    EXPECT_EQ(msdf_workLimitAt(1e30f, line_height), (uint64_t)1 << 63);
}

// Through msdf_genGlyph: a real glyph framed by a border wide enough to
// pass the limit, before its field (texels alone) and during it (the work
// counted), returns 0 with the result untouched and every block released;
// the same glyph with the atlas's border is drawn.
TEST(WorkBound, GenGlyphRefusesAsForAGlyphWithoutContours)
{
    std::vector<unsigned char> data = read_font_bytes(DEJAVU_SANS);
    stbtt_fontinfo font;
    ASSERT_TRUE(stbtt_InitFont(&font, data.data(), 0));
    float scale = stbtt_ScaleForPixelHeight(&font, atlas_pixels);
    int glyph = stbtt_FindGlyphIndex(&font, 'O');
    struct Case {
        uint32_t border;
        int drawn;
    } cases[] = {{4, 1}, {200, 0}, {1000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.border);
        AllocLog log;
        msdf_AllocCtx ctx = logging_ctx(&log);
        msdf_Result r;
        memset(&r, 0x5a, sizeof r);
        msdf_Result before = r;
        ASSERT_EQ(msdf_genGlyph(&r, &font, glyph, c.border, scale, range, &ctx), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(live_count(log), 1) << "the bitmap";
            free(r.rgb);
        } else {
            EXPECT_EQ(memcmp(&r, &before, sizeof r), 0);
            EXPECT_EQ(live_count(log), 0);
        }
    }
    // The border of 200 passes the limit only during the field, 1000 before.
    GlyphShape shape(&font, glyph, scale, 200);
    EXPECT_TRUE(msdf_withinLimits(&shape.g, shape.contours, shape.contour_count, msdf_workLimit));
    GlyphShape wider(&font, glyph, scale, 1000);
    EXPECT_FALSE(msdf_withinLimits(&wider.g, wider.contours, wider.contour_count, msdf_workLimit));
}

}  // namespace
