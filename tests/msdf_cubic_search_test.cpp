// The cubic's side-by-side Newton searches against the reference that runs
// them one after another: the prepared distance must return what
// msdf_cubicDist returns, bit for bit, and the searches in vector lanes
// must find each search's shortest point as the listed form does. The
// cubics include the shapes where a lane most easily strays: coincident
// control points, straight and folded cubics, huge and tiny coordinates,
// origins on the curve.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <array>
#include <vector>

#include "distance_inline.h"
#include "exact_match.h"
#include "msdf_test_support.h"

namespace {

const int rounds_per_kind = 400;
const int origins_per_cubic = 12;

msdf_EdgeSegment cubic_of(const msdf_Vec2 p[4])
{
    msdf_EdgeSegment e = make_edge(4, {});
    memcpy(e.p, p, 4 * sizeof(msdf_Vec2));
    return e;
}

// Control points in [-span, span], on the 1/64 grid or anywhere.
void random_points(Random &rnd, msdf_Vec2 p[4], float span, bool on_grid)
{
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 2; c++)
            p[i][c] = on_grid ? rnd.grid((int)span) : rnd.any(span);
}

void scaled(msdf_Vec2 p[4], float scale)
{
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 2; c++)
            p[i][c] *= scale;
}

// Points along the line from a to b at parameter s.
void along(float *r, const float *a, const float *b, float s)
{
    r[0] = a[0] + (b[0] - a[0]) * s;
    r[1] = a[1] + (b[1] - a[1]) * s;
}

// A kind's control points are made, then scaled by scale, as are its
// random origins (in [-24, 24] before scaling).
struct CubicKind {
    const char *what;
    float scale;
    void (*make)(Random &rnd, msdf_Vec2 p[4]);
};

void anywhere(Random &rnd, msdf_Vec2 p[4])
{
    random_points(rnd, p, 20, false);
}

const CubicKind kinds[] = {
    {"general, on the grid", 1, [](Random &rnd, msdf_Vec2 p[4]) { random_points(rnd, p, 16, true); }},
    {"general, anywhere", 1, anywhere},
    {"all four coincident", 1,
     [](Random &rnd, msdf_Vec2 p[4]) {
         random_points(rnd, p, 16, true);
         for (int i = 1; i < 4; i++)
             memcpy(p[i], p[0], sizeof p[0]);
     }},
    {"first control point on the start", 1,
     [](Random &rnd, msdf_Vec2 p[4]) {
         random_points(rnd, p, 16, true);
         memcpy(p[1], p[0], sizeof p[0]);
     }},
    {"both control points on their ends", 1,
     [](Random &rnd, msdf_Vec2 p[4]) {
         random_points(rnd, p, 16, true);
         memcpy(p[1], p[0], sizeof p[0]);
         memcpy(p[2], p[3], sizeof p[0]);
     }},
    {"middle control points coincident", 1,
     [](Random &rnd, msdf_Vec2 p[4]) {
         random_points(rnd, p, 16, true);
         memcpy(p[2], p[1], sizeof p[0]);
     }},
    {"straight, controls within the chord", 1,
     [](Random &rnd, msdf_Vec2 p[4]) {
         random_points(rnd, p, 16, true);
         along(p[1], p[0], p[3], 0.25f);
         along(p[2], p[0], p[3], 0.75f);
     }},
    {"straight, folding back beyond its ends", 1,
     [](Random &rnd, msdf_Vec2 p[4]) {
         random_points(rnd, p, 16, true);
         along(p[1], p[0], p[3], 1.5f);
         along(p[2], p[0], p[3], -0.5f);
     }},
    {"huge coordinates", 1e6f, anywhere},
    {"coordinates near float overflow", 1e36f, anywhere},
    {"tiny coordinates", 1e-6f, anywhere},
    {"coordinates near float underflow", 1e-38f, anywhere},
};

// The origins: anywhere around, on each control point, and on the curve at
// the searches' starts and between them.
std::vector<std::array<float, 2>> origins_for(Random &rnd, const msdf_EdgeSegment &e, float scale)
{
    std::vector<std::array<float, 2>> origins;
    for (int k = 0; k < origins_per_cubic; k++)
        origins.push_back({rnd.any(24.0f) * scale, rnd.any(24.0f) * scale});
    for (int i = 0; i < 4; i++)
        origins.push_back({e.p[i][0], e.p[i][1]});
    for (double t : {0.25, 0.5, 0.75, (double)(rnd.next() % 1000) / 1000.0}) {
        msdf_Vec2 on;
        msdf_cubicPoint(on, &e, t);
        origins.push_back({on[0], on[1]});
    }
    return origins;
}

void expect_reference_distance(const msdf_EdgeSegment &e, const msdf_Cubic &k, const float *origin)
{
    double ref_param = 42.0, param = -42.0;
    msdf_signedDistance ref = msdf_cubicDist(&e, origin, &ref_param);
    msdf_signedDistance sd = msdf_cubicDistPrepared(&k, &e, origin, &param);
    EXPECT_EXACT(ref.dist, sd.dist);
    EXPECT_EXACT(ref.d, sd.d);
    EXPECT_EXACT(ref_param, param);
}

// Each search's shortest length, and where one was found its parameter and
// vector, as the listed form finds them.
void expect_listed_searches(const msdf_Cubic &k, const float *origin)
{
    msdf_CubicSearches listed, searched;
    msdf_cubicSearchListed(&listed, &k, origin);
    msdf_cubicSearch(&searched, &k, origin);
    for (int i = 0; i <= msdf_searchStarts; i++) {
        SCOPED_TRACE(testing::Message() << "search " << i);
        EXPECT_EXACT(listed.length[i], searched.length[i]);
        if (listed.length[i] == INFINITY)
            continue;
        EXPECT_EXACT(listed.t[i], searched.t[i]);
        EXPECT_EXACT(listed.q[i][0], searched.q[i][0]);
        EXPECT_EXACT(listed.q[i][1], searched.q[i][1]);
    }
}

TEST(CubicSearches, SameBitsAsTheReference)
{
    Random rnd;
    for (const CubicKind &kind : kinds) {
        for (int round = 0; round < rounds_per_kind; round++) {
            msdf_Vec2 p[4];
            kind.make(rnd, p);
            scaled(p, kind.scale);
            msdf_EdgeSegment e = cubic_of(p);
            msdf_Cubic k;
            msdf_cubicPrepare(&k, &e);
            for (const auto &o : origins_for(rnd, e, kind.scale)) {
                SCOPED_TRACE(testing::Message()
                             << kind.what << ", round " << round << ", cubic (" << p[0][0] << ", "
                             << p[0][1] << ") (" << p[1][0] << ", " << p[1][1] << ") (" << p[2][0]
                             << ", " << p[2][1] << ") (" << p[3][0] << ", " << p[3][1]
                             << "), origin (" << o[0] << ", " << o[1] << ")");
                expect_reference_distance(e, k, o.data());
                expect_listed_searches(k, o.data());
                if (HasFailure())
                    return;
            }
        }
    }
}

}  // namespace
