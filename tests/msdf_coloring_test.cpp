// Edge colouring: colour switching, the corner test, the colouring rules by
// corner count, the splits into thirds and the single-edge pass.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "msdf_test_support.h"

namespace {

// Cyan, magenta and yellow each hold two of the three channels, so two different ones share
// exactly one channel. White holds all three and black none, which makes black the value for
// "nothing banned" in the rows below.
const msdf_edgeColor K = msdf_edgeColor_black, W = msdf_edgeColor_white,
                     C = msdf_edgeColor_cyan, M = msdf_edgeColor_magenta,
                     Y = msdf_edgeColor_yellow, R = msdf_edgeColor_red;

// One call of msdf_switchColor. Colour and seed are both input and output, so a row gives the
// wanted value of each after the call.
struct SwitchCase {
    msdf_edgeColor color;
    uint64_t seed;
    msdf_edgeColor banned;
    msdf_edgeColor want;
    // What is left for the next call: the table divides the seed by 3, rotation halves it, and
    // avoiding a banned channel leaves it as it was.
    uint64_t want_seed;
};

TEST(SwitchColor, TakesFromTheTableRotatesOrAvoidsTheBannedChannel)
{
    // Worked rows: black with seed 4 takes entry 4 mod 3 = 1, magenta, and leaves 4 / 3 = 1. Cyan
    // with seed 6 is even, so it moves one place to magenta and leaves 3. Cyan with magenta banned
    // shares only blue, so the result is yellow, the two channels other than blue.
    const SwitchCase cases[] = {
        // From white or black: the table entry at seed mod 3, seed / 3.
        {W, 0, K, C, 0}, {W, 1, K, M, 0}, {W, 2, K, Y, 0}, {W, 3, K, C, 1}, {K, 4, K, M, 1},
        // Rotation: one place with an even seed, two with an odd one.
        {C, 0, K, M, 0}, {M, 0, K, Y, 0}, {Y, 0, K, C, 0}, {C, 6, K, M, 3},
        {C, 1, K, Y, 0}, {M, 1, K, C, 0}, {Y, 1, K, M, 0},
        // One shared channel with the banned colour: the other two, seed kept.
        {C, 5, M, Y, 5}, {M, 5, C, Y, 5}, {Y, 5, C, M, 5}, {W, 5, R, C, 5},
        // Sharing two channels (banning itself) falls through to rotation.
        {C, 0, C, M, 0},
    };
    for (const SwitchCase &s : cases) {
        // The call writes through both pointers, so it works on copies and the row keeps its
        // inputs for the failure message.
        msdf_edgeColor color = s.color;
        uint64_t seed = s.seed;
        msdf_switchColor(&color, &seed, s.banned);
        EXPECT_EQ(color, s.want) << "from " << s.color << " seed " << s.seed << " banned " << s.banned;
        EXPECT_EQ(seed, s.want_seed) << "from " << s.color << " seed " << s.seed;
    }
}

TEST(CornerTest, TurnsOfNinetyDegreesOrOverAboutEightDegreesAreCorners)
{
    // The 3.0 is in radians: sin(3.0) is about 0.1411, the sine of pi - 3 radians or 8.11 degrees.
    // That is why the rows at 8 degrees (0.1392) and 8.2 degrees (0.1426) fall on different sides.
    const double crossthreshold = sin(3.0);
    const double deg = M_PI / 180;
    // Against east, a unit vector at this angle has the cosine as its dot product and the sine as
    // its cross product, so a row's angle can be compared with the threshold directly.
    auto unit = [](double angle) {
        return std::vector<float>{(float)cos(angle), (float)sin(angle)};
    };
    const float east[] = {1, 0};
    // Turning straight back has a cross product of 0, just like going straight on, so only the dot
    // product tells them apart. With NaN every ordered comparison is false, which gives "no
    // corner".
    struct Case {
        const char *name;
        std::vector<float> b;
        int want;
    } cases[] = {
        {"straight on", unit(0), 0},
        {"5 degrees", unit(5 * deg), 0},
        {"8 degrees", unit(8 * deg), 0},
        {"8.2 degrees", unit(8.2 * deg), 1},
        {"10 degrees clockwise", unit(-10 * deg), 1},
        {"90 degrees, dot product 0", {0, 1}, 1},
        {"turning back", {-1, 0}, 1},
        {"zero-length direction (NaN after normalising)", {NAN, NAN}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(msdf_isCorner(east, c.b.data(), crossthreshold), c.want) << c.name;

    // The cross-product test is strict.
    const float b[] = {0.6f, 0.8f};
    // East crossed with b is exactly 0.8f, and the dot product 0.6 is positive, so the threshold
    // alone decides. It is widened from 0.8f because the double 0.8 is slightly smaller and would
    // already make this a corner; the next line steps down by one double to show that.
    EXPECT_EQ(msdf_isCorner(east, b, (double)0.8f), 0);
    EXPECT_EQ(msdf_isCorner(east, b, nextafter((double)0.8f, 0.0)), 1);
}

struct Colouring {
    const char *name;
    size_t edges;
    // Ascending edge indices; corner i lies at the start of edge i, so a run of one colour begins
    // with that edge.
    std::vector<int> corners;
    std::vector<msdf_edgeColor> want;
};

// Edge geometry plays no part once the corners are known.
std::vector<msdf_EdgeSegment> red_lines(size_t n)
{
    std::vector<msdf_EdgeSegment> edges;
    for (size_t i = 0; i < n; i++) {
        msdf_EdgeSegment e = line({(float)i, 0}, {(float)i + 1, 1});
        // Red appears in none of the wanted lists, so an edge that the colouring skips makes the
        // test fail.
        e.color = R;
        edges.push_back(e);
    }
    return edges;
}

TEST(ColorContour, ColoursFollowTheCornersFromSeedZero)
{
    // In the square, rotating on from yellow would give cyan, the colour of edge 0 across the
    // closing corner, so the last edge is magenta instead. Edges before the first corner belong to
    // the last run: with corners 1, 3 and 5, edge 0 is yellow like edge 5. A single corner has no
    // second run to contrast with, so its contour is shared out as cyan, white and magenta,
    // starting at the corner and wrapping round.
    const Colouring cases[] = {
        {"no corner", 3, {}, {W, W, W}},
        {"square, all corners", 4, {0, 1, 2, 3}, {C, M, Y, M}},
        {"triangle, all corners", 3, {0, 1, 2}, {C, M, Y}},
        {"two edges, both corners", 2, {0, 1}, {C, M}},
        {"five edges, corners 0 and 2", 5, {0, 2}, {C, C, M, M, M}},
        {"six edges, corners 1, 3, 5", 6, {1, 3, 5}, {Y, C, C, M, M, Y}},
        {"one corner at 0, three edges", 3, {0}, {C, W, M}},
        {"one corner at 0, four edges", 4, {0}, {C, W, W, M}},
        {"one corner at 2, five edges", 5, {2}, {M, M, C, C, W}},
    };
    for (const Colouring &c : cases) {
        AllocLog log;
        msdf_AllocCtx ctx = logging_ctx(&log);
        msdf_Contour contour = make_contour(red_lines(c.edges), &ctx);
        uint64_t seed = 0;
        msdf_colorContour(&contour, c.corners.data(), (int)c.corners.size(), &seed, &ctx);
        // Stops here on a mismatch, because the loop below indexes the edges by the expected
        // count.
        ASSERT_EQ(contour.edge_count, c.edges) << c.name;
        for (size_t i = 0; i < c.edges; i++)
            EXPECT_EQ(contour.edges[i].color, c.want[i]) << c.name << ", edge " << i;
        // Zero stays zero whether it is divided by 3 or halved, so every row starts from the same
        // state.
        EXPECT_EQ(seed, 0u) << c.name;
        EXPECT_EQ(log.blocks.size(), 1u) << c.name << ": recoloured in place";
        msdf_release(&ctx, contour.edges);
    }
}

void expect_same_point(const float *a, const float *b)
{
    // No tolerance: neighbouring parts must meet in equal coordinates, or the contour would no
    // longer be closed. EXPECT_EQ does count 0 and -0 as equal.
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
}

// The part's end point, by kind.
const float *end_of(const msdf_EdgeSegment &e) { return e.p[e.type - 1]; }

TEST(ColorContour, OneCornerOnTwoEdgesBecomesSixThirdsStartingAtTheCorner)
{
    // A line and a cubic that leaves it at a right angle (corner at 1) and
    // meets it again smoothly (no corner at 0).
    AllocLog log;
    msdf_AllocCtx ctx = logging_ctx(&log);
    std::vector<msdf_Contour> contours = {
        make_contour({line({0, 0}, {2, 0}), cubic({2, 0}, {2, 2}, {-2, 0}, {0, 0})}, &ctx)};
    // Copied before the colouring, which releases the block these edges live in.
    msdf_EdgeSegment original[2] = {contours[0].edges[0], contours[0].edges[1]};
    msdf_colorEdges(contours.data(), 1, &ctx);

    const msdf_Contour &c = contours[0];
    ASSERT_EQ(c.edge_count, 6u);
    // The cubic's thirds come first because the corner is at the start of edge 1; the line's
    // thirds follow.
    const int types[] = {4, 4, 4, 2, 2, 2};
    const msdf_edgeColor colors[] = {C, C, W, W, M, M};
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(c.edges[i].type, types[i]) << i;
        EXPECT_EQ(c.edges[i].color, colors[i]) << i;
        // The modulo also checks the closing joint, from the end of part 5 to the start of part 0.
        expect_same_point(end_of(c.edges[i]), c.edges[(i + 1) % 6].p[0]);
    }
    expect_same_point(c.edges[0].p[0], original[1].p[0]);
    expect_same_point(c.edges[3].p[0], original[0].p[0]);

    // Blocks: the contour's, the corner list (room for both edges), the
    // seven-slot replacement; the old edge block went back when replaced.
    ASSERT_EQ(log.sizes.size(), 3u);
    EXPECT_EQ(log.sizes[1], 2 * sizeof(int));
    EXPECT_EQ(log.sizes[2], 7 * sizeof(msdf_EdgeSegment));
    // Blocks are numbered in order of allocation: 0 is the old edge block, 1 the corner list. The
    // edges go back first, while the list is still held; block 2 now belongs to the contour.
    EXPECT_EQ(log.released, (std::vector<int>{0, 1}));
    release_contours(contours, &ctx);
}

TEST(ColorContour, OneCornerOnOneEdgeBecomesThreeThirds)
{
    // A closed quadratic loop: it turns back on itself where it closes.
    AllocLog log;
    msdf_AllocCtx ctx = logging_ctx(&log);
    // The loop leaves along (1, 1) and arrives along (-1, -1). The negative dot product makes its
    // only joint a corner.
    std::vector<msdf_Contour> contours = {make_contour({quad({0, 0}, {1, 1}, {0, 0})}, &ctx)};
    msdf_colorEdges(contours.data(), 1, &ctx);
    ASSERT_EQ(contours[0].edge_count, 3u);
    const msdf_edgeColor colors[] = {C, W, M};
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(contours[0].edges[i].color, colors[i]) << i;
    // The replacement has seven slots even though three are used here.
    EXPECT_EQ(log.sizes.back(), 7 * sizeof(msdf_EdgeSegment));
    msdf_splitSingleEdges(contours.data(), 1, &ctx);
    EXPECT_EQ(contours[0].edge_count, 3u);
    EXPECT_EQ(log.blocks.size(), 3u) << "three edges are not split again";
    release_contours(contours, &ctx);
    EXPECT_EQ(live_count(log), 0);
}

TEST(ColorEdges, EachContourIsColouredByItsOwnCorners)
{
    AllocLog log;
    msdf_AllocCtx ctx = logging_ctx(&log);
    // A triangle, a square, a smooth circle of four quadratics, a smooth
    // one-edge loop (its end tangent 5.7 degrees off its start) and an
    // empty contour.
    std::vector<msdf_Contour> contours = {
        make_contour(polygon({{0, 0}, {1, 2}, {2, 0}}), &ctx),
        make_contour(polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), &ctx),
        make_contour({quad({1, 0}, {1, 1}, {0, 1}), quad({0, 1}, {-1, 1}, {-1, 0}),
                      quad({-1, 0}, {-1, -1}, {0, -1}), quad({0, -1}, {1, -1}, {1, 0})},
                     &ctx),
        make_contour({cubic({0, 0}, {20, 1}, {-20, 1}, {0, 0})}, &ctx),
        make_contour({}, &ctx),
    };
    msdf_colorEdges(contours.data(), contours.size(), &ctx);
    // The triangle and the square get the same colours as in the seed-zero table, so what one
    // contour does leaves no mark on the next.
    const std::vector<std::vector<msdf_edgeColor>> want = {
        {C, M, Y}, {C, M, Y, M}, {W, W, W, W}, {W}, {}};
    for (size_t i = 0; i < want.size(); i++) {
        ASSERT_EQ(contours[i].edge_count, want[i].size()) << "contour " << i;
        for (size_t j = 0; j < want[i].size(); j++)
            EXPECT_EQ(contours[i].edges[j].color, want[i][j]) << "contour " << i << " edge " << j;
    }
    // The corner list has room for all 12 edges and is gone after the stage.
    ASSERT_EQ(log.sizes.size(), 6u);
    EXPECT_EQ(log.sizes[5], 12 * sizeof(int));
    // Only the corner list has gone back, so no contour had its edge block replaced: none of the
    // five has exactly one corner.
    EXPECT_EQ(log.released, std::vector<int>{5});

    // Stage 9 cuts the loop into three white thirds in a block of three.
    msdf_splitSingleEdges(contours.data(), contours.size(), &ctx);
    ASSERT_EQ(contours[3].edge_count, 3u);
    for (size_t j = 0; j < 3; j++) {
        EXPECT_EQ(contours[3].edges[j].color, W);
        EXPECT_EQ(contours[3].edges[j].type, 4);
    }
    EXPECT_EQ(log.sizes.back(), 3 * sizeof(msdf_EdgeSegment));
    // Block 3 is the loop's old edge block, released once the thirds replaced it. The other
    // contours keep theirs.
    EXPECT_EQ(log.released, (std::vector<int>{5, 3}));
    EXPECT_EQ(contours[4].edge_count, 0u);
    release_contours(contours, &ctx);
}

void expect_near_point(const float *p, float x, float y)
{
    // Thirds have no exact binary form, so the inner points carry rounding error.
    EXPECT_NEAR(p[0], x, 1e-5);
    EXPECT_NEAR(p[1], y, 1e-5);
}

TEST(EdgeSplit, LineAndQuadraticThirdsMatchTheirTables)
{
    // The ends are multiples of 3, so the thirds fall on whole numbers and can be compared
    // exactly.
    msdf_EdgeSegment l = line({0, 0}, {3, 6}), parts[3];
    l.color = M;
    msdf_edgeSplit(&l, &parts[0], &parts[1], &parts[2]);
    const float want_line[4][2] = {{0, 0}, {1, 2}, {2, 4}, {3, 6}};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(parts[k].type, 2);
        EXPECT_EQ(parts[k].color, M);
        expect_same_point(parts[k].p[0], want_line[k]);
        expect_same_point(parts[k].p[1], want_line[k + 1]);
    }

    msdf_EdgeSegment q = quad({0, 0}, {9, 9}, {18, 0});
    msdf_edgeSplit(&q, &parts[0], &parts[1], &parts[2]);
    // The first third's control point (3, 3) lies a third of the way from (0, 0) to (9, 9). The
    // joint (6, 4) is the curve at 1/3: x = 4/9 * 9 + 1/9 * 18 = 6 and y = 4/9 * 9 = 4.
    const float want_quad[3][3][2] = {
        {{0, 0}, {3, 3}, {6, 4}}, {{6, 4}, {9, 5}, {12, 4}}, {{12, 4}, {15, 3}, {18, 0}}};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(parts[k].type, 3);
        for (int i = 0; i < 3; i++)
            expect_near_point(parts[k].p[i], want_quad[k][i][0], want_quad[k][i][1]);
    }
    expect_same_point(parts[0].p[0], q.p[0]);
    expect_same_point(parts[2].p[2], q.p[2]);
}

TEST(EdgeSplit, CubicThirdsAreThePiecesOfTheCurve)
{
    msdf_EdgeSegment e = cubic({0, 0}, {1, 3}, {4, 3}, {5, -1}), parts[3];
    e.color = Y;
    msdf_edgeSplit(&e, &parts[0], &parts[1], &parts[2]);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(parts[k].type, 4);
        EXPECT_EQ(parts[k].color, Y);
        for (double s : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            float got[2], want[2];
            msdf_point(got, &parts[k], s);
            // Part k covers the parameters k/3 to (k + 1)/3 of the whole curve, so the middle of
            // part 1 is compared with (1 + 0.5) / 3 = 0.5.
            msdf_point(want, &e, (k + s) / 3);
            EXPECT_NEAR(got[0], want[0], 1e-5) << "part " << k << " at " << s;
            EXPECT_NEAR(got[1], want[1], 1e-5) << "part " << k << " at " << s;
        }
    }
    // The samples above allow a tolerance; the joints and outer ends must match exactly.
    expect_same_point(parts[0].p[0], e.p[0]);
    expect_same_point(parts[0].p[3], parts[1].p[0]);
    expect_same_point(parts[1].p[3], parts[2].p[0]);
    expect_same_point(parts[2].p[3], e.p[3]);

    // Any other kind writes nothing.
    msdf_EdgeSegment move = e, untouched[3] = {e, e, e};
    // The three outputs start as copies of the cubic, so a byte changed by the call shows up in
    // the comparison.
    move.type = 1;
    msdf_edgeSplit(&move, &untouched[0], &untouched[1], &untouched[2]);
    for (const msdf_EdgeSegment &u : untouched)
        EXPECT_EQ(memcmp(&u, &e, sizeof e), 0);
}

}  // namespace
