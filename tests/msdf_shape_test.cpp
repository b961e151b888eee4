// Shape construction from outline vertices: contour ranges, edge blocks,
// shape units and the degenerate-quadratic rule.
#include <gtest/gtest.h>

#include <vector>

#include "msdf_test_support.h"

namespace {

// Feeds small hand-written outlines through the stages that count contours, find their vertex
// ranges and build their edges, then compares the results exactly. Outlines are built with vtx in
// whole font units, while expected edge points are in shape units, 64 times smaller. Shape runs
// the three stages in order and keeps their output together with a log of allocated blocks, so a
// test can check block sizes as well as geometry. Arguments follow the vertex layout: end point
// first, then control points.
stbtt_vertex vtx(unsigned char type, short x, short y, short cx = 0, short cy = 0,
                 short cx1 = 0, short cy1 = 0)
{
    stbtt_vertex v;
    memset(&v, 0, sizeof v);
    v.type = type;
    v.x = x;
    v.y = y;
    v.cx = cx;
    v.cy = cy;
    v.cx1 = cx1;
    v.cy1 = cy1;
    return v;
}

const unsigned char M = STBTT_vmove, L = STBTT_vline, Q = STBTT_vcurve, C = STBTT_vcubic;

// Within this namespace the name hides the Shape of the test support header, which takes finished
// edges instead of vertices. ctx points at this object's own log and the destructor frees the
// blocks listed there, so a Shape must not be copied: both copies would free the same blocks.
struct Shape {
    AllocLog log;
    msdf_AllocCtx ctx;
    size_t contour_count = 0;
    msdf_Indices *ranges = nullptr;
    msdf_Contour *contours = nullptr;

    explicit Shape(const std::vector<stbtt_vertex> &verts)
    {
        ctx = logging_ctx(&log);
        int n = (int)verts.size();
        // Each stage needs the one before it: the count sizes the ranges, and the ranges tell
        // which vertices form each contour. The block order checked in the first test follows from
        // this sequence.
        contour_count = msdf_countContours(verts.data(), n);
        ranges = msdf_contourRanges(verts.data(), n, contour_count, &ctx);
        contours = msdf_buildContours(verts.data(), ranges, contour_count, &ctx);
    }
    ~Shape() { free_live_blocks(&log); }
    const msdf_EdgeSegment &edge(size_t c, size_t e) const { return contours[c].edges[e]; }
};

void expect_point(const float *p, float x, float y)
{
    // Exact comparison works because dividing a short by 64 loses nothing in a float.
    EXPECT_EQ(p[0], x);
    EXPECT_EQ(p[1], y);
}

TEST(ShapeConstruction, MovesSplitTheOutlineIntoRangesWithEdgeRoomForEachVertex)
{
    // Moves at 0, 5, 9 and 12: a square, a triangle, a two-edge contour and
    // a contour of its move alone.
    Shape s({vtx(M, 0, 0), vtx(L, 0, 64), vtx(L, 64, 64), vtx(L, 64, 0), vtx(L, 0, 0),
             vtx(M, 128, 0), vtx(L, 192, 0), vtx(L, 128, 64), vtx(L, 128, 0),
             vtx(M, 0, 128), vtx(Q, 64, 128, 32, 192), vtx(L, 0, 128),
             vtx(M, 640, 640)});
    ASSERT_EQ(s.contour_count, 4u);
    // Ranges are half-open, and a leading move yields no edge: vertices 5 to 9 are four, giving
    // three edges.
    const size_t starts[] = {0, 5, 9, 12}, ends[] = {5, 9, 12, 13}, edges[] = {4, 3, 2, 0};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(s.ranges[i].start, starts[i]) << i;
        EXPECT_EQ(s.ranges[i].end, ends[i]) << i;
        EXPECT_EQ(s.contours[i].edge_count, edges[i]) << i;
    }
    // Blocks: ranges, contours, then one edge block per contour.
    const size_t room[] = {5, 4, 3, 1};
    ASSERT_EQ(s.log.sizes.size(), 6u);
    EXPECT_EQ(s.log.sizes[0], 4 * sizeof(msdf_Indices));
    EXPECT_EQ(s.log.sizes[1], 4 * sizeof(msdf_Contour));
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(s.log.sizes[2 + i], room[i] * sizeof(msdf_EdgeSegment)) << i;

    // Each segment starts where the previous one ended, every one white.
    for (size_t c = 0; c < 3; c++)
        for (size_t e = 0; e < s.contours[c].edge_count; e++) {
            const msdf_EdgeSegment &edge = s.edge(c, e);
            EXPECT_EQ(edge.color, msdf_edgeColor_white);
            // The modulo pairs the first edge with the last, so this also checks that each contour
            // closes: with four edges, e = 0 looks at edge 3.
            const msdf_EdgeSegment &prev =
                s.edge(c, (e + s.contours[c].edge_count - 1) % s.contours[c].edge_count);
            // type is also the number of points, so a quadratic, type 3, ends at p[2].
            int prev_end = prev.type - 1;
            expect_point(edge.p[0], prev.p[prev_end][0], prev.p[prev_end][1]);
        }
    EXPECT_EQ(s.edge(1, 0).type, 2);
    EXPECT_EQ(s.edge(2, 0).type, 3);
    expect_point(s.edge(2, 0).p[0], 0, 2);
    expect_point(s.edge(2, 0).p[1], 0.5f, 3);
    expect_point(s.edge(2, 0).p[2], 1, 2);
}

// Whatever a damaged font makes the reader return, every vertex lands in
// exactly one range and no range is left unset.
TEST(ShapeConstruction, OutlinesThatDoNotOpenWithAMove)
{
    struct Case {
        const char *name;
        std::vector<stbtt_vertex> verts;
        std::vector<size_t> starts, ends, edges;
    };
    // The first vertex opens a range whether or not it is a move, and each later move opens
    // another. A range without a move turns all its vertices into edges, so three lines give three
    // edges, while a range led by a move gives one fewer than its vertices.
    const Case cases[] = {
        // The segment ahead of the move starts at the reader's origin.
        {"draws before the first move",
         {vtx(L, 10, 10), vtx(M, 110, 10), vtx(L, 410, 10), vtx(L, 410, 310), vtx(L, 110, 310)},
         {0, 1}, {1, 5}, {1, 3}},
        {"segments and no move at all", {vtx(L, 64, 0), vtx(L, 64, 64), vtx(L, 0, 0)}, {0}, {3}, {3}},
        {"consecutive moves", {vtx(M, 0, 0), vtx(M, 64, 0), vtx(L, 64, 64), vtx(M, 0, 0)},
         {0, 1, 3}, {1, 3, 4}, {0, 1, 0}},
        {"a lone move", {vtx(M, 5, 5)}, {0}, {1}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shape s(c.verts);
        ASSERT_EQ(s.contour_count, c.starts.size());
        for (size_t i = 0; i < s.contour_count; i++) {
            EXPECT_EQ(s.ranges[i].start, c.starts[i]) << i;
            EXPECT_EQ(s.ranges[i].end, c.ends[i]) << i;
            EXPECT_EQ(s.contours[i].edge_count, c.edges[i]) << i;
        }
    }
    Shape early(cases[0].verts);
    expect_point(early.edge(0, 0).p[0], 0, 0);
    expect_point(early.edge(0, 0).p[1], 10 / 64.0f, 10 / 64.0f);
    // The first contour proper starts at its move, not where the stray one ended.
    expect_point(early.edge(1, 0).p[0], 110 / 64.0f, 10 / 64.0f);
    EXPECT_EQ(msdf_countContours(nullptr, 0), 0u);
}

TEST(ShapeConstruction, FontUnitsBecomeShapeUnitsOfOneSixtyFourth)
{
    EXPECT_EQ(msdf_shapeUnits(640), 10.0f);
    EXPECT_EQ(msdf_shapeUnits(-128), -2.0f);
    EXPECT_EQ(msdf_shapeUnits(-1), -0.015625f);
    EXPECT_EQ(msdf_shapeUnits(32767), 32767.0f / 64.0f);

    // The cubic's vertex names its end (-1, 1) before its controls, but the edge stores start,
    // controls, end, so (64, 32) is expected in p[1] and the end in p[3].
    Shape s({vtx(M, -1, 1), vtx(L, 640, -128), vtx(C, -1, 1, 64, 32, 128, 96)});
    ASSERT_EQ(s.contours[0].edge_count, 2u);
    const msdf_EdgeSegment &l = s.edge(0, 0), &c = s.edge(0, 1);
    expect_point(l.p[0], -0.015625f, 0.015625f);
    expect_point(l.p[1], 10, -2);
    EXPECT_EQ(c.type, 4);
    expect_point(c.p[0], 10, -2);
    expect_point(c.p[1], 1, 0.5f);
    expect_point(c.p[2], 2, 1.5f);
    expect_point(c.p[3], -0.015625f, 0.015625f);
}

struct QuadCase {
    const char *name;
    short x0, y0, cx, cy, x1, y1;
    float want_cx, want_cy;
};

TEST(ShapeConstruction, QuadraticControlOnAnEndPointMovesToTheMidpoint)
{
    // The control moves only when both its coordinates match an end point. For (0, 0) to (64, 128)
    // the midpoint is (32, 64), or (0.5, 1) in shape units; a control at (0, 50) shares only x
    // with the start and stays.
    const QuadCase cases[] = {
        {"control on start", 0, 0, 0, 0, 64, 128, 0.5f, 1.0f},
        {"control on end", 0, 0, 64, 128, 64, 128, 0.5f, 1.0f},
        {"control on start in x only", 0, 0, 0, 50, 64, 128, 0.0f, 50 / 64.0f},
        {"control on end in y only", 0, 0, 10, 128, 64, 128, 10 / 64.0f, 2.0f},
        {"start on end, control apart", 0, 0, 32, 32, 0, 0, 0.5f, 0.5f},
        {"all three apart", -64, 0, 0, 64, 64, 0, 0.0f, 1.0f},
    };
    for (const QuadCase &q : cases) {
        SCOPED_TRACE(q.name);
        Shape s({vtx(M, q.x0, q.y0), vtx(Q, q.x1, q.y1, q.cx, q.cy)});
        ASSERT_EQ(s.contours[0].edge_count, 1u) << q.name;
        expect_point(s.edge(0, 0).p[1], q.want_cx, q.want_cy);
    }

    // Cubic control points on the end points stay where they are.
    Shape s({vtx(M, 0, 0), vtx(C, 64, 128, 0, 0, 64, 128)});
    expect_point(s.edge(0, 0).p[1], 0, 0);
    expect_point(s.edge(0, 0).p[2], 1, 2);
}

}  // namespace
