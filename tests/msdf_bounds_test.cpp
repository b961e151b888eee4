// The culled evaluation's bounds against the exact distance functions they
// bound, on random and degenerate edges: at a sample point, box and pieces
// stay at or below the exact magnitude, and over a region every sample
// point's exact magnitude stays within the edge's reach, each as the culled
// evaluation widens it. A bound that is too tight fails here, at the edge
// and point that break it.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "bounds.h"
#include "distance_inline.h"
#include "msdf_test_support.h"

namespace {

double exact_magnitude(const msdf_EdgeSegment &e, const float *p)
{
    double param = 0.0;
    switch (e.type) {
    case 2:
        return fabs(msdf_linearDist(&e, p, &param).dist);
    case 3:
        return fabs(msdf_quadraticDist(&e, p, &param).dist);
    default:
        return fabs(msdf_cubicDist(&e, p, &param).dist);
    }
}

// The slack the culled evaluation would use for a glyph of this one edge
// sampled over samples.
double slack_of(const msdf_EdgeSegment &e, const msdf_Box &samples)
{
    msdf_EdgeSegment copy = e;
    msdf_Contour c = {&copy, 1};
    return msdf_glyphSlack(&c, 1, &samples);
}

msdf_Box point_box(const float *p)
{
    msdf_Box b = {p[0], p[1], p[0], p[1]};
    return b;
}

// Both lower bounds at p, as offer_candidate and the texels' box test use
// them: within the culling limit (or the widened reach) of the exact value.
void expect_lower_bounds_hold(const msdf_EdgeSegment &e, const float *p, double slack)
{
    double exact = exact_magnitude(e, p);
    msdf_Box box = msdf_controlBox(&e), at = point_box(p);
    double box2 = (double)msdf_boxDistance2(&box, &at);
    EXPECT_LE(box2, msdf_cullingLimit(exact, slack))
        << "box, point (" << p[0] << ", " << p[1] << "), exact " << exact;
    msdf_Pieces pieces = msdf_cutIntoPieces(&e);
    EXPECT_FALSE(msdf_piecesBeyond(&pieces, p[0], p[1], msdf_widened(exact, slack)))
        << "pieces, point (" << p[0] << ", " << p[1] << "), exact " << exact;
}

// Every sample point of the region is within the edge's reach over it,
// with and without the cubic's precomputed starts; the lists' reach of a
// line or quadratic from its pieces is the same value.
void expect_reach_holds(const msdf_EdgeSegment &e, const msdf_Box &region,
                        const std::vector<std::vector<float>> &points, double slack)
{
    msdf_Reach r = msdf_regionReach(&region);
    double reach = msdf_edgeReach(&r, &e, nullptr);
    if (e.type == 4) {
        msdf_Cubic k;
        msdf_cubicPrepare(&k, &e);
        EXPECT_EQ(msdf_edgeReach(&r, &e, k.start), reach);
    }
    msdf_Pieces pieces = msdf_cutIntoPieces(&e);
    if (e.type == 2) {
        EXPECT_EQ(msdf_reachFrom(&r, msdf_lineCentreDistance2(&r, &pieces)), reach);
    } else if (e.type == 3) {
        EXPECT_EQ(msdf_reachFrom(&r, msdf_quadraticCentreDistance2(&r, &pieces)), reach);
    }
    for (const std::vector<float> &q : points)
        EXPECT_LE(exact_magnitude(e, q.data()), msdf_widened(reach, slack))
            << "reach, point (" << q[0] << ", " << q[1] << ") in a region centred at (" << r.cx
            << ", " << r.cy << ")";
}

// A region of up to 8 x 8 sample points, spaced as texels at some scale,
// and its box.
struct Region {
    msdf_Box box;
    std::vector<std::vector<float>> points;
};

Region region_at(float x0, float y0, float step, int n)
{
    Region r;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++)
            r.points.push_back({x0 + step * (float)i, y0 + step * (float)j});
    float x1 = x0 + step * (float)(n - 1), y1 = y0 + step * (float)(n - 1);
    r.box = {x0, y0, x1, y1};
    return r;
}

void expect_bounds_hold(const msdf_EdgeSegment &e, Random &rnd, float span)
{
    msdf_Box cb = msdf_controlBox(&e);
    for (int k = 0; k < 8; k++) {
        // Regions near the edge (starting inside its control box) and
        // anywhere around it, at a fine and a coarse spacing.
        float x0 = k % 2 ? cb.x0 + (cb.x1 - cb.x0) * (float)(rnd.next() % 1000) / 1000.0f
                         : rnd.any(span);
        float y0 = k % 2 ? cb.y0 + (cb.y1 - cb.y0) * (float)(rnd.next() % 1000) / 1000.0f
                         : rnd.any(span);
        float step = k % 4 < 2 ? 1.0f / 64 : 0.37f;
        Region region = region_at(x0, y0, step, 1 + (int)(rnd.next() % 8));
        msdf_Box all = region.box;
        double slack = slack_of(e, all);
        for (const std::vector<float> &q : region.points)
            expect_lower_bounds_hold(e, q.data(), slack);
        expect_reach_holds(e, region.box, region.points, slack);
    }
    // The end points and the control points themselves.
    Region corners;
    for (int i = 0; i < e.type; i++)
        corners.points.push_back({e.p[i][0], e.p[i][1]});
    double slack = slack_of(e, cb);
    for (const std::vector<float> &q : corners.points)
        expect_lower_bounds_hold(e, q.data(), slack);
}

TEST(CulledBounds, HoldOnRandomEdges)
{
    Random rnd;
    for (int round = 0; round < 1500; round++) {
        msdf_EdgeSegment e = random_edge(rnd, round);
        SCOPED_TRACE(testing::Message() << "round " << round << ", type " << e.type);
        expect_bounds_hold(e, rnd, 24.0f);
        if (HasFailure())
            return;
    }
}

// Points, straight curves, control points on their ends, a cusp, hairline
// and axis-aligned edges, and the largest coordinates a font can give.
TEST(CulledBounds, HoldOnDegenerateEdges)
{
    const float far = 32767.0f / 64;
    const msdf_EdgeSegment edges[] = {
        line({3, 3}, {3, 3}),
        quad({3, 3}, {3, 3}, {3, 3}),
        cubic({3, 3}, {3, 3}, {3, 3}, {3, 3}),
        quad({0, 0}, {0, 0}, {0, 12}),
        quad({0, 0}, {6, 0}, {12, 0}),
        quad({0, 0}, {24, 0}, {12, 0}),
        cubic({0, 0}, {0, 0}, {12, 12}, {12, 12}),
        cubic({0, 0}, {4, 0}, {8, 0}, {12, 0}),
        cubic({0, 0}, {16, 0}, {-4, 0}, {12, 0}),
        cubic({0, 0}, {12, 10}, {0, 10}, {12, 0}),
        line({0, 0}, {0, 1.0f / 64}),
        line({-far, 0}, {far, 0}),
        line({-far, -far}, {far, far}),
        quad({-far, -far}, {far, -far}, {far, far}),
        cubic({-far, far}, {far, far}, {-far, -far}, {far, -far}),
        cubic({far, far}, {far - 1.0f / 64, far}, {far, far - 1.0f / 64}, {far, far}),
    };
    Random rnd;
    for (size_t i = 0; i < sizeof edges / sizeof edges[0]; i++) {
        SCOPED_TRACE(testing::Message() << "edge " << i);
        msdf_Box cb = msdf_controlBox(&edges[i]);
        float span = fmaxf(fmaxf(fabsf(cb.x0), fabsf(cb.x1)), fmaxf(fabsf(cb.y0), fabsf(cb.y1)));
        for (int repeat = 0; repeat < 20; repeat++)
            expect_bounds_hold(edges[i], rnd, span + 8.0f);
        // Points on the edge's axis and its end tangents: exact ties of the
        // box distance and the exact one.
        for (float t : {-5.0f, -0.5f, 0.0f, 0.25f, 0.5f, 1.0f, 7.0f}) {
            float q[2] = {edges[i].p[0][0] + t, edges[i].p[0][1]};
            float r[2] = {edges[i].p[0][0], edges[i].p[0][1] + t};
            msdf_Box at = cb;
            expect_lower_bounds_hold(edges[i], q, slack_of(edges[i], at));
            expect_lower_bounds_hold(edges[i], r, slack_of(edges[i], at));
        }
    }
}

// A type without distance has no pieces, an unbounded box and no reach:
// it is never ruled out and never bounds another edge.
// The culled scan takes the smaller of two culling limits as the limit of
// the smaller magnitude, which holds only while the limit never decreases
// as the magnitude grows: across neighbouring doubles and every scale.
TEST(CulledBounds, CullingLimitNeverDecreasesWithTheMagnitude)
{
    const double slacks[] = {0.0, 1e-6, 0x1p-14 * 40.0, 3.0};
    for (double slack : slacks)
        for (int e = -60; e <= 80; e++) {
            double u = ldexp(1.0, e) * 1.37;
            double below = nextafter(u, 0.0), above = nextafter(u, INFINITY);
            const double steps[] = {0.0, below, u, above, u * 1.000001, u * 2.0};
            for (size_t i = 0; i + 1 < sizeof steps / sizeof steps[0]; i++) {
                double a = steps[i], b = steps[i + 1];
                EXPECT_LE(msdf_cullingLimit(a, slack), msdf_cullingLimit(b, slack))
                    << a << " then " << b << ", slack " << slack;
                double smaller = a < b ? a : b;
                double la = msdf_cullingLimit(a, slack), lb = msdf_cullingLimit(b, slack);
                EXPECT_EQ(la < lb ? la : lb, msdf_cullingLimit(smaller, slack));
            }
        }
}

// The lists' chord distance clamps by selects: the same bits as the
// nested test, before the start, past the end, exactly at either, inside,
// on a zero-length chord and at -0.
TEST(CulledBounds, SelectingChordDistanceIsTheChordDistance)
{
    struct Chord {
        double ax, ay, abx, aby;
    };
    const Chord chords[] = {{0, 0, 4, 0}, {1.5, -2, 3, 7}, {-0.0, 0, 0, 0}, {1e-3, 5, -1e-7, 2e-7}};
    const double points[][2] = {{-3, 1},  {0, 0},   {4, 0},     {9, -2},     {2, 2},
                                {-0.0, 0}, {1.5, -2}, {4.5, 5}, {0.3, 1e-9}, {1e6, -1e6}};
    uint32_t state = 3;
    for (const Chord &c : chords) {
        double len2 = c.abx * c.abx + c.aby * c.aby;
        for (int i = 0; i < 60; i++) {
            double px, py;
            if (i < (int)(sizeof points / sizeof points[0])) {
                px = points[i][0];
                py = points[i][1];
            } else {
                state = state * 1664525u + 1013904223u;
                px = c.ax + ((double)(state >> 8) / (1 << 24) - 0.3) * 3 * (c.abx + 1);
                state = state * 1664525u + 1013904223u;
                py = c.ay + ((double)(state >> 8) / (1 << 24) - 0.3) * 3 * (c.aby + 1);
            }
            double want = msdf_chordDistance2(px, py, c.ax, c.ay, c.abx, c.aby, len2);
            double got = msdf_chordDistance2Selecting(px, py, c.ax, c.ay, c.abx, c.aby, len2);
            EXPECT_EQ(memcmp(&want, &got, sizeof want), 0)
                << "(" << px << ", " << py << ") to chord from (" << c.ax << ", " << c.ay << ")";
        }
    }
}

// The lists' box distance with its larger-of tests as selects: the same
// bits as the branching form for boxes apart along either axis or both,
// overlapping, touching, degenerate, at -0 and unbounded (the padding's
// boxes at infinity), in both orders.
TEST(CulledBounds, SelectingBoxDistanceIsTheBoxDistance)
{
    const msdf_Box boxes[] = {{0, 0, 4, 2},           {5, 1, 6, 3},          {-3, -8, -1, -5},
                              {1, 1, 1, 1},           {-0.0f, -0.0f, 0, 0}, {4, 2, 9, 9},
                              {1e-7f, 3, 2e-7f, 3.5f}, {INFINITY, INFINITY, INFINITY, INFINITY},
                              {-2, 0.5f, 10, 1}};
    for (const msdf_Box &a : boxes)
        for (const msdf_Box &b : boxes) {
            float want = msdf_boxDistance2(&a, &b), got = msdf_boxDistance2Selecting(&a, &b);
            EXPECT_EQ(memcmp(&want, &got, sizeof want), 0)
                << "(" << a.x0 << ", " << a.y0 << ", " << a.x1 << ", " << a.y1 << ") to (" << b.x0
                << ", " << b.y0 << ", " << b.x1 << ", " << b.y1 << "): " << want << " " << got;
        }
}

TEST(CulledBounds, TypesWithoutDistanceAreNeverBounded)
{
    msdf_EdgeSegment odd = make_edge(5, {{4, 4}, {8, 8}, {12, 4}, {6, 2}});
    msdf_Box box = msdf_controlBox(&odd), at = {100, 100, 100, 100};
    EXPECT_EQ(msdf_boxDistance2(&box, &at), 0.0f);
    msdf_Pieces pieces = msdf_cutIntoPieces(&odd);
    EXPECT_EQ(pieces.count, 0);
    EXPECT_FALSE(msdf_piecesBeyond(&pieces, 100, 100, 0));
    msdf_Reach r = msdf_regionReach(&at);
    EXPECT_EQ(msdf_edgeReach(&r, &odd, nullptr), INFINITY);
}

// The bounds are not vacuous: far from an edge they rule it out, and a
// region's reach exceeds the farthest of its exact distances by no more
// than the region's diagonal and that of the edge's control box.
TEST(CulledBounds, RuleOutFarEdges)
{
    const msdf_EdgeSegment edges[] = {line({0, 0}, {4, 0}), quad({0, 0}, {2, 4}, {4, 0}),
                                      cubic({0, 0}, {1, 4}, {3, -4}, {4, 0})};
    for (const msdf_EdgeSegment &e : edges) {
        SCOPED_TRACE(testing::Message() << "type " << e.type);
        msdf_Pieces pieces = msdf_cutIntoPieces(&e);
        // 10 away from every point of the control box, the edge is beyond 5.
        EXPECT_TRUE(msdf_piecesBeyond(&pieces, 2, 14, 5.0));
        EXPECT_FALSE(msdf_piecesBeyond(&pieces, 2, 14, 15.0));
        msdf_Box box = msdf_controlBox(&e), at = {2, 14, 2, 14};
        EXPECT_GE(msdf_boxDistance2(&box, &at), 9.0f * 9.0f);
        Region region = region_at(10, 10, 0.5f, 8);
        msdf_Reach r = msdf_regionReach(&region.box);
        double farthest = 0;
        for (const std::vector<float> &q : region.points)
            farthest = fmax(farthest, exact_magnitude(e, q.data()));
        double box_diagonal = hypot(box.x1 - box.x0, box.y1 - box.y0);
        EXPECT_LE(msdf_edgeReach(&r, &e, nullptr), farthest + 2 * r.half_diagonal + box_diagonal);
    }
}

}  // namespace
