// The culled field evaluation against the reference that measures every
// edge from every texel: the float bitmaps must be equal bit for bit, for
// real glyphs (the field alone and the whole output of msdf_genGlyph) and
// for constructed shapes full of exact ties. The inline distance functions
// the culled pass calls must return what distance.cpp's return.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "distance_inline.h"
#include "exact_match.h"
#include "msdf_test_support.h"

namespace {

const int border = 4;
const float range = 2.0f / 32.0f;
const int first_code = 33, last_code = 126;

// The first float where two bitmaps differ, as a failure message.
testing::AssertionResult SameBits(const std::vector<float> &reference,
                                  const std::vector<float> &culled, int w)
{
    if (reference.size() != culled.size())
        return testing::AssertionFailure() << "sizes " << reference.size() << " and "
                                           << culled.size();
    if (memcmp(reference.data(), culled.data(), reference.size() * sizeof(float)) == 0)
        return testing::AssertionSuccess();
    size_t i = 0;
    while (memcmp(&reference[i], &culled[i], sizeof(float)) == 0)
        i++;
    char text[160];
    snprintf(text, sizeof text, "texel %zu, storage row %zu, channel %zu: culled %a, reference %a",
             i / 3 % w, i / 3 / w, i % 3, culled[i], reference[i]);
    return testing::AssertionFailure() << text;
}

// Both evaluations of one set of contours into bitmaps of their own.
struct Evaluated {
    std::vector<float> reference, culled;
};

Evaluated evaluate_both(const msdf_Geometry &g, float scale, const msdf_Contour *contours,
                        size_t contour_count, const int *windings, const msdf_AllocCtx *ctx)
{
    Evaluated out;
    out.reference.assign(3 * (size_t)g.w * g.h, -7.0f);
    out.culled.assign(3 * (size_t)g.w * g.h, 7.0f);
    msdf_release(ctx, msdf_evaluateField(out.reference.data(), &g, scale, range, contours,
                                         contour_count, windings, ctx));
    msdf_release(ctx, msdf_evaluateFieldCulled(out.culled.data(), &g, scale, range, contours,
                                               contour_count, windings, ctx));
    return out;
}

// --- Real glyphs ---------------------------------------------------------

struct Font {
    const char *name;
    const char *path;
};

const Font fonts[] = {
    {"DejaVuSansMono", DEJAVU_MONO},
    {"DejaVuSans", DEJAVU_SANS},
    {"FreeSansOtf", FREESANS_OTF},
    {"FreeSerifOtf", FREESERIF_OTF},
};

void PrintTo(const Font &f, std::ostream *os) { *os << f.name; }

// The whole output of msdf_genGlyph with either evaluation.
std::vector<float> generate(stbtt_fontinfo *font, int glyph, float scale,
                            msdf_FieldEvaluation evaluation, int *w)
{
    msdf_Result r;
    std::vector<float> out;
    *w = 0;
    if (!msdf_genGlyphEvaluating(&r, font, glyph, border, scale, range, nullptr, evaluation))
        return out;
    out.assign(r.rgb, r.rgb + 3 * (size_t)r.width * r.height);
    *w = r.width;
    free(r.rgb);
    return out;
}

class CulledGlyphs : public testing::TestWithParam<Font> {
protected:
    void SetUp() override
    {
        data = read_font_bytes(GetParam().path);
        ASSERT_FALSE(data.empty()) << GetParam().path;
        ASSERT_TRUE(stbtt_InitFont(&font, data.data(), 0));
    }

    // The field before clash correction, for every code from first to last
    // in steps of step.
    void expect_same_fields(float pixel_height, int step)
    {
        float scale = stbtt_ScaleForPixelHeight(&font, pixel_height);
        int compared = 0;
        for (int cp = first_code; cp <= last_code; cp += step) {
            int glyph = stbtt_FindGlyphIndex(&font, cp);
            ASSERT_NE(glyph, 0) << (char)cp;
            GlyphShape shape(&font, glyph, scale, border);
            ASSERT_GT(shape.contour_count, 0u) << (char)cp;
            Evaluated e = evaluate_both(shape.g, scale, shape.contours, shape.contour_count,
                                        shape.windings, &shape.ctx);
            EXPECT_TRUE(SameBits(e.reference, e.culled, shape.g.w))
                << GetParam().name << " '" << (char)cp << "' at " << pixel_height << " px";
            compared++;
        }
        EXPECT_GT(compared, 0);
    }

    std::vector<unsigned char> data;
    stbtt_fontinfo font;
};

TEST_P(CulledGlyphs, FieldAndOutputEqualTheReferenceAtTheAtlasScale)
{
    expect_same_fields(32.0f, 1);
    float scale = stbtt_ScaleForPixelHeight(&font, 32.0f);
    for (int cp = first_code; cp <= last_code; cp++) {
        int glyph = stbtt_FindGlyphIndex(&font, cp);
        int w_reference, w_culled;
        std::vector<float> reference = generate(&font, glyph, scale, msdf_fieldEveryEdge,
                                                &w_reference);
        std::vector<float> culled = generate(&font, glyph, scale, msdf_fieldCulled, &w_culled);
        ASSERT_FALSE(reference.empty()) << (char)cp;
        EXPECT_EQ(w_culled, w_reference);
        EXPECT_TRUE(SameBits(reference, culled, w_reference))
            << GetParam().name << " '" << (char)cp << "', whole output";
    }
}

// Four times the scale: more texels per edge, smaller tiles relative to the
// outline. Under the sanitizers every fifth code.
TEST_P(CulledGlyphs, FieldEqualsTheReferenceAtFourTimesTheScale)
{
#ifdef TR_SANITIZED
    expect_same_fields(128.0f, 5);
#else
    expect_same_fields(128.0f, 1);
#endif
}

INSTANTIATE_TEST_SUITE_P(Fonts, CulledGlyphs, testing::ValuesIn(fonts),
                         [](const testing::TestParamInfo<Font> &info) {
                             return std::string(info.param.name);
                         });

// --- Constructed shapes ----------------------------------------------------

// scale * 64 = 1: texel (x, y) samples shape point (x - 8, y - 8) exactly,
// so sample points fall on end points, corners and axes of symmetry; the
// other scales sample between them. The frame spans several tiles.
void expect_same_field(const char *what, const std::vector<std::vector<msdf_EdgeSegment>> &edges,
                       bool colour = true)
{
    const float scales[] = {1.0f / 64, 2.0f / 64, 0.37f / 64};
    for (float scale : scales) {
        SCOPED_TRACE(testing::Message() << what << ", scale * 64 = " << scale * 64);
        Shape s(edges, colour);
        msdf_Geometry g = frame(40, 36, -8, -8);
        int live = live_count(s.log);
        Evaluated e = evaluate_both(g, scale, s.contours.data(), s.contours.size(), s.windings,
                                    &s.ctx);
        EXPECT_TRUE(SameBits(e.reference, e.culled, g.w));
        EXPECT_EQ(live_count(s.log), live) << "every working block released";
    }
}

std::vector<msdf_EdgeSegment> rotated(std::vector<msdf_EdgeSegment> edges, double angle)
{
    float c = (float)cos(angle), s = (float)sin(angle);
    for (msdf_EdgeSegment &e : edges)
        for (int i = 0; i < 4; i++) {
            float x = e.p[i][0] - 10, y = e.p[i][1] - 10;
            e.p[i][0] = 10 + (x * c - y * s);
            e.p[i][1] = 10 + (x * s + y * c);
        }
    return edges;
}

std::vector<msdf_EdgeSegment> coloured(std::vector<msdf_EdgeSegment> edges,
                                       std::initializer_list<int> colours)
{
    size_t i = 0;
    for (int c : colours)
        edges[i++].color = c;
    return edges;
}

TEST(CulledShapes, SharedEndPointsAndSymmetricContours)
{
    // Corners are end points of two edges; every texel on a diagonal or an
    // axis of the square ties two or four edges.
    expect_same_field("square", {polygon({{0, 0}, {0, 20}, {20, 20}, {20, 0}})});
    expect_same_field("square and its mirrored hole",
                      {polygon({{0, 0}, {0, 20}, {20, 20}, {20, 0}}),
                       polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}})});
    // Two mirror images side by side: equal distances across contours.
    expect_same_field("mirror pair", {polygon({{0, 0}, {4, 18}, {8, 0}}),
                                      polygon({{12, 0}, {16, 18}, {20, 0}})});
    // A circle of four quadratics and one of four cubics, symmetric in both
    // axes; rotated, so that the mirror edges round differently.
    std::vector<msdf_EdgeSegment> quads = {quad({10, 0}, {0, 0}, {0, 10}),
                                           quad({0, 10}, {0, 20}, {10, 20}),
                                           quad({10, 20}, {20, 20}, {20, 10}),
                                           quad({20, 10}, {20, 0}, {10, 0})};
    std::vector<msdf_EdgeSegment> cubics = {cubic({10, 0}, {4, 0}, {0, 4}, {0, 10}),
                                            cubic({0, 10}, {0, 16}, {4, 20}, {10, 20}),
                                            cubic({10, 20}, {16, 20}, {20, 16}, {20, 10}),
                                            cubic({20, 10}, {20, 4}, {16, 0}, {10, 0})};
    expect_same_field("quadratic circle", {quads});
    expect_same_field("cubic circle", {cubics});
    expect_same_field("rotated quadratic circle", {rotated(quads, 0.3)});
    expect_same_field("rotated cubic circle with a square hole",
                      {rotated(cubics, 0.7), polygon({{8, 8}, {12, 8}, {12, 12}, {8, 12}})});
}

TEST(CulledShapes, CoincidentAndDegenerateEdges)
{
    // Two squares sharing a side, and a contour that runs out along an edge
    // and back over it.
    expect_same_field("squares sharing a side", {polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}),
                                                 polygon({{10, 0}, {10, 10}, {20, 10}, {20, 0}})});
    expect_same_field("spur out and back", {{line({0, 0}, {0, 10}), line({0, 10}, {10, 10}),
                                             line({10, 10}, {18, 18}), line({18, 18}, {10, 10}),
                                             line({10, 10}, {10, 0}), line({10, 0}, {0, 0})}});
    // Zero-length edges: the line's parameter and tie-break are NaN from
    // every origin; the curves collapse to a point or a straight run.
    expect_same_field("zero-length line in a square",
                      {{line({0, 0}, {0, 10}), line({0, 10}, {0, 10}), line({0, 10}, {10, 10}),
                        line({10, 10}, {10, 0}), line({10, 0}, {0, 0})}});
    expect_same_field("point cubic and point quadratic",
                      {{line({0, 0}, {0, 10}), cubic({0, 10}, {0, 10}, {0, 10}, {0, 10}),
                        quad({0, 10}, {0, 10}, {0, 10}), line({0, 10}, {10, 0}),
                        line({10, 0}, {0, 0})}});
    expect_same_field("curves with control points on their ends",
                      {{quad({0, 0}, {0, 0}, {0, 12}), cubic({0, 12}, {0, 12}, {12, 12}, {12, 12}),
                        line({12, 12}, {0, 0})}});
}

TEST(CulledShapes, ColoursAsGivenIncludingBlackAndUnknownTypes)
{
    // Colours chosen so that channels share some edges and not others, and
    // ties between edges of different colours decide single channels.
    std::vector<msdf_EdgeSegment> square = polygon({{0, 0}, {0, 16}, {16, 16}, {16, 0}});
    expect_same_field("one colour per side",
                      {coloured(square, {msdf_edgeColor_red, msdf_edgeColor_green,
                                         msdf_edgeColor_blue, msdf_edgeColor_yellow})},
                      false);
    expect_same_field("a black side", {coloured(square, {msdf_edgeColor_cyan, msdf_edgeColor_black,
                                                         msdf_edgeColor_magenta,
                                                         msdf_edgeColor_white})},
                      false);
    // An edge of a type without a distance function is never taken.
    std::vector<msdf_EdgeSegment> odd = square;
    odd.push_back(make_edge(5, {{4, 4}, {8, 8}, {12, 4}, {6, 2}}));
    expect_same_field("an edge of type 5", {odd}, false);
}

// A glyph of one contour takes its combination in closed form: either
// winding, a winding of 0 (no distances taken), and one or two channels no
// edge has.
TEST(CulledShapes, LoneContoursOfEveryWinding)
{
    std::vector<Pt> square = {{0, 0}, {0, 16}, {16, 16}, {16, 0}};
    std::vector<Pt> reversed(square.rbegin(), square.rend());
    const struct {
        const char *what;
        std::vector<msdf_EdgeSegment> edges;
        bool colour;
        int winding;
    } cases[] = {
        {"clockwise square", polygon(square), true, 1},
        {"anticlockwise square", polygon(reversed), true, -1},
        {"bow tie, its halves cancelling", polygon({{0, 0}, {0, 10}, {10, 0}, {10, 10}}), true, 0},
        {"line out and back", {line({0, 0}, {10, 10}), line({10, 10}, {0, 0})}, true, 0},
        {"square without blue", coloured(polygon(square), {msdf_edgeColor_yellow,
                                                          msdf_edgeColor_yellow,
                                                          msdf_edgeColor_yellow,
                                                          msdf_edgeColor_yellow}),
         false, 1},
        // Two channels without an edge: the median is the sentinel's, yet
        // the red distance the contour found is what the texel keeps.
        {"square in red alone", coloured(polygon(square), {msdf_edgeColor_red,
                                                          msdf_edgeColor_red,
                                                          msdf_edgeColor_red,
                                                          msdf_edgeColor_red}),
         false, 1},
    };
    for (const auto &c : cases) {
        Shape s({c.edges}, c.colour);
        ASSERT_EQ(s.contours.size(), 1u) << c.what;
        ASSERT_EQ(s.windings[0], c.winding) << c.what;
        expect_same_field(c.what, {c.edges}, c.colour);
    }
}

// More edges, contours or cubics than the culled pass keeps on its stack:
// it hands the glyph to the reference or measures without its table.
TEST(CulledShapes, GlyphsBeyondTheTables)
{
    std::vector<Pt> zigzag;
    for (int i = 0; i <= 150; i++)
        zigzag.push_back({0.125f * i, (float)(i % 2)});
    for (int i = 150; i >= 0; i--)
        zigzag.push_back({0.125f * i, 4.0f + (float)(i % 2)});
    expect_same_field("302 edges", {polygon(zigzag)});

    std::vector<std::vector<msdf_EdgeSegment>> dots;
    for (int i = 0; i < 140; i++) {
        float x = (float)(i % 14) * 1.5f, y = (float)(i / 14) * 2.0f;
        dots.push_back(polygon({{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}}));
    }
    expect_same_field("140 contours", dots);

    std::vector<msdf_EdgeSegment> wave;
    for (int i = 0; i < 80; i++) {
        float x = 0.25f * i;
        wave.push_back(cubic({x, 0}, {x + 0.08f, 1}, {x + 0.17f, -1}, {x + 0.25f, 0}));
    }
    wave.push_back(line({20, 0}, {20, 6}));
    wave.push_back(line({20, 6}, {0, 6}));
    wave.push_back(line({0, 6}, {0, 0}));
    expect_same_field("80 cubics", {wave});
}

// Far beyond the stack's tables, as untrusted fonts can be: thousands of
// edges of every kind, hundreds of contours, coincident contours whose
// edges tie across contours, concentric rings.
TEST(CulledShapes, LargeOutlines)
{
    std::vector<Pt> zigzag;
    for (int i = 0; i <= 1250; i++)
        zigzag.push_back({0.016f * i, (float)(i % 2)});
    for (int i = 1250; i >= 0; i--)
        zigzag.push_back({0.016f * i, 4.0f + (float)(i % 3)});
    expect_same_field("2502-edge zigzag", {polygon(zigzag)});

    std::vector<std::vector<msdf_EdgeSegment>> rings, squares, circles;
    for (int i = 0; i < 300; i++) {
        float x = (float)(i % 20), y = (float)(i / 20) * 1.3f, r = 0.45f;
        rings.push_back({quad({x + r, y}, {x + r, y + r}, {x, y + r}),
                         quad({x, y + r}, {x - r, y + r}, {x - r, y}),
                         quad({x - r, y}, {x - r, y - r}, {x, y - r}),
                         quad({x, y - r}, {x + r, y - r}, {x + r, y})});
    }
    expect_same_field("300 quadratic rings", rings);
    for (int i = 0; i < 400; i++)
        squares.push_back(polygon({{2, 2}, {2, 14}, {14, 14}, {14, 2}}));
    expect_same_field("400 coincident squares", squares);
    for (int i = 0; i < 120; i++) {
        float r = 1 + 0.1f * i, k = 0.5523f * r;
        circles.push_back({cubic({10 + r, 10}, {10 + r, 10 + k}, {10 + k, 10 + r}, {10, 10 + r}),
                           cubic({10, 10 + r}, {10 - k, 10 + r}, {10 - r, 10 + k}, {10 - r, 10}),
                           cubic({10 - r, 10}, {10 - r, 10 - k}, {10 - k, 10 - r}, {10, 10 - r}),
                           cubic({10, 10 - r}, {10 + k, 10 - r}, {10 + r, 10 - k}, {10 + r, 10})});
    }
    expect_same_field("120 concentric cubic circles", circles);
    // More cubics than the stack's cubic slots, fewer edges than its table.
    std::vector<msdf_EdgeSegment> wave;
    for (int i = 0; i < 200; i++) {
        float x = 0.1f * i;
        wave.push_back(cubic({x, 0}, {x + 0.03f, 1}, {x + 0.07f, -1}, {x + 0.1f, 0}));
    }
    wave.push_back(line({20, 0}, {20, 6}));
    wave.push_back(line({20, 6}, {0, 6}));
    wave.push_back(line({0, 6}, {0, 0}));
    expect_same_field("200 cubics", {wave});
}

// --- Counted work ------------------------------------------------------------

// One texel at the centre of contours whose edges all lie equally far from
// it: nothing can be left out, so both lists keep every edge and the texel
// measures each edge of each contour exactly once, whichever channels share
// a seed. Its counted work follows from the counts alone; a measurement
// lost, repeated for a second channel or counted twice changes it.
TEST(CulledWork, EveryEdgeMeasuredOnceWhereAllAreEquallyNear)
{
    const std::vector<msdf_EdgeSegment> square = polygon({{0, 0}, {0, 20}, {20, 20}, {20, 0}});
    const std::vector<msdf_EdgeSegment> hole = polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
    const std::vector<msdf_EdgeSegment> quads = {
        quad({10, 0}, {0, 0}, {0, 10}), quad({0, 10}, {0, 20}, {10, 20}),
        quad({10, 20}, {20, 20}, {20, 10}), quad({20, 10}, {20, 0}, {10, 0})};
    const std::vector<msdf_EdgeSegment> cubics = {
        cubic({10, 0}, {4, 0}, {0, 4}, {0, 10}), cubic({0, 10}, {0, 16}, {4, 20}, {10, 20}),
        cubic({10, 20}, {16, 20}, {20, 16}, {20, 10}),
        cubic({20, 10}, {20, 4}, {16, 0}, {10, 0})};
    const int r = msdf_edgeColor_red, g = msdf_edgeColor_green, b = msdf_edgeColor_blue,
              w = msdf_edgeColor_white;
    struct Case {
        const char *what;
        std::vector<std::vector<msdf_EdgeSegment>> contours;
        uint64_t measured;  // the work of measuring every edge once
    } cases[] = {
        {"white square: one seed for all channels", {square}, 4 * msdf_workLine},
        {"square of a seed per channel", {coloured(square, {r, g, b, w})}, 4 * msdf_workLine},
        {"square of two-channel edges", {coloured(square, {r | g, g | b, b | r, r | g})},
         4 * msdf_workLine},
        {"square and its hole", {square, hole}, 8 * msdf_workLine},
        {"quadratic circle", {quads}, 4 * msdf_workQuadratic},
        {"cubic circle around a square hole", {cubics, coloured(hole, {r, g, b, w})},
         4 * msdf_workCubic + 4 * msdf_workLine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Shape s(c.contours, false);
        msdf_Geometry one = frame(1, 1, 10, 10);
        uint64_t edges = 0;
        for (const msdf_Contour &contour : s.contours)
            edges += contour.edge_count;
        uint64_t visits = s.contours.size();
        uint64_t expected = 2 * edges * msdf_workListing + msdf_workTexel +
                            visits * msdf_workContour + edges * msdf_workBoxTest + c.measured;
        std::vector<float> bitmap(3, 0.0f);
        uint64_t work = 0;
        msdf_release(&s.ctx, msdf_evaluateFieldCulledWithin(
                                 bitmap.data(), &one, 1.0f / 64, range, s.contours.data(),
                                 s.contours.size(), s.windings, &s.ctx, UINT64_MAX, &work));
        EXPECT_EQ(work, expected);
    }
}

// --- Inline distance functions ---------------------------------------------

void expect_same_distance(const msdf_EdgeSegment &e, const float *origin)
{
    double ref_param = 42.0, inline_param = -42.0;
    msdf_signedDistance ref, fast;
    switch (e.type) {
    case 2:
        ref = msdf_linearDist(&e, origin, &ref_param);
        fast = msdf_linearDistInline(&e, origin, &inline_param);
        break;
    case 3: {
        ref = msdf_quadraticDist(&e, origin, &ref_param);
        fast = msdf_quadraticDistInline(&e, origin, &inline_param);
        // The field's: the same distance, and the parameter's side of 0
        // and 1; exact where it lies outside.
        msdf_Quadratic k;
        msdf_quadraticPrepare(&k, &e);
        double field_param = 7.0;
        msdf_signedDistance field = msdf_quadraticDistForField(&k, &e, origin, &field_param);
        EXPECT_EXACT(ref.dist, field.dist);
        EXPECT_EXACT(ref.d, field.d);
        bool ref_within = 0 < ref_param && ref_param < 1;
        EXPECT_EQ(ref_within, 0 < field_param && field_param < 1) << ref_param;
        if (ref_within)
            EXPECT_NEAR(ref_param, field_param, 1e-9);
        else
            EXPECT_EXACT(ref_param, field_param);
        break;
    }
    default: {
        ref = msdf_cubicDist(&e, origin, &ref_param);
        fast = msdf_cubicDistInline(&e, origin, &inline_param);
        msdf_Cubic k;
        msdf_cubicPrepare(&k, &e);
        double prepared_param = 7.0;
        msdf_signedDistance prepared = msdf_cubicDistPrepared(&k, &e, origin, &prepared_param);
        EXPECT_EXACT(ref.dist, prepared.dist);
        EXPECT_EXACT(ref.d, prepared.d);
        EXPECT_EXACT(ref_param, prepared_param);
    }
    }
    EXPECT_EXACT(ref.dist, fast.dist);
    EXPECT_EXACT(ref.d, fast.d);
    EXPECT_EXACT(ref_param, inline_param);
    msdf_distToPseudo(&ref, origin, ref_param, &e);
    msdf_distToPseudoInline(&fast, origin, inline_param, &e);
    EXPECT_EXACT(ref.dist, fast.dist) << "pseudo";
    EXPECT_EXACT(ref.d, fast.d) << "pseudo";
}

// Quadratics whose nearest point comes from each of the solve's paths:
// inside a parabola's curvature circle the trigonometric method's three
// roots all lie within 0 to 1, and off the axis the second or the third is
// the nearest; a straight quadratic (control point at the chord's middle)
// takes the degenerate solve. A grid of origins around each.
TEST(InlineDistances, QuadraticRootsOfEverySolvePath)
{
    const msdf_EdgeSegment edges[] = {
        quad({-2, 2}, {0, -2}, {2, 2}),       // vertex (0, 0), curvature radius 1
        quad({2, 2}, {0, -2}, {-2, 2}),       // the same, traversed the other way
        quad({-3, 1}, {0.5f, -1}, {2, 3.5f}), // asymmetric
        quad({0, 0}, {1.5f, 0.75f}, {3, 1.5f}),  // straight
    };
    for (const msdf_EdgeSegment &e : edges) {
        SCOPED_TRACE(testing::Message() << "edge from " << e.p[0][0] << ", " << e.p[0][1]);
        for (int i = -8; i <= 8; i++)
            for (int j = -4; j <= 12; j++) {
                float origin[2] = {0.0625f * i, 1 + 0.0625f * j};
                expect_same_distance(e, origin);
            }
        if (HasFailure())
            return;
    }
}

// Where the point of a root known to within an error is called certain,
// the exact point of every root within that error is the same float.
TEST(InlineDistances, QuadraticPointCertainOnlyWhereEveryRootNearGivesIt)
{
    Random rnd;
    int certain = 0, in_doubt = 0;
    for (int round = 0; round < 4000; round++) {
        msdf_EdgeSegment e = quad({rnd.any(24.0f), rnd.any(24.0f)},
                                  {rnd.any(24.0f), rnd.any(24.0f)},
                                  {rnd.any(24.0f), rnd.any(24.0f)});
        msdf_Quadratic k;
        msdf_quadraticPrepare(&k, &e);
        float origin[2] = {rnd.any(24.0f), rnd.any(24.0f)};
        double t = 0.05 + 0.9 * (rnd.any(1.0f) + 1) / 2;
        double error = ldexp(1.0, -12 - round % 40);
        float q[2];
        if (!msdf_quadraticPointCertain(q, &k, t, error, origin)) {
            in_doubt++;
            continue;
        }
        certain++;
        for (double near : {t - error, t - error / 3, t, t + error / 2, t + error}) {
            float exact[2];
            msdf_quadraticPointFrom(exact, &k, near, origin);
            EXPECT_EXACT(exact[0], q[0]) << "round " << round << ", t " << near;
            EXPECT_EXACT(exact[1], q[1]) << "round " << round << ", t " << near;
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(certain, 1000);
    EXPECT_GT(in_doubt, 100);
}

TEST(InlineDistances, SameBitsAsTheReferenceFunctions)
{
    Random rnd;
    for (int round = 0; round < 3000; round++) {
        bool on_grid = round % 2 == 0;
        msdf_EdgeSegment e = random_edge(rnd, round);
        int type = e.type;
        // A few degenerate edges: every point the same, or a control point
        // on an end point.
        if (round % 97 == 0)
            for (int i = 1; i < type; i++)
                memcpy(e.p[i], e.p[0], sizeof e.p[0]);
        if (round % 31 == 0)
            memcpy(e.p[1], e.p[0], sizeof e.p[0]);
        SCOPED_TRACE(testing::Message() << "round " << round << ", type " << type);
        for (int k = 0; k < 6; k++) {
            float origin[2] = {on_grid ? rnd.grid(20) : rnd.any(24.0f),
                               on_grid ? rnd.grid(20) : rnd.any(24.0f)};
            expect_same_distance(e, origin);
        }
        // Origins on the end points.
        expect_same_distance(e, e.p[0]);
        expect_same_distance(e, e.p[type - 1]);
        if (HasFailure())
            return;
    }
}

}  // namespace
