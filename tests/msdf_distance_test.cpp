// Signed distances to edges, pseudo-distances and their ordering.
#include <gtest/gtest.h>

#include <math.h>

#include "exact_match.h"
#include "numerics.h"

namespace {

const double nan_d = NAN;
// Single-precision sqrt(2) and its normalising reciprocal sqrt(2) / 2.
const double root2 = (double)0x1.6a09e6p+0f;
const double half_root2 = (double)0x1.6a09e6p-1f;

msdf_EdgeSegment edge(int type, const msdf_Vec2 *points)
{
    msdf_EdgeSegment e = {};
    e.color = msdf_edgeColor_white;
    e.type = type;
    for (int i = 0; i < type; i++) {
        e.p[i][0] = points[i][0];
        e.p[i][1] = points[i][1];
    }
    return e;
}

msdf_signedDistance edge_distance(const msdf_EdgeSegment &e, const float *origin, double *param)
{
    switch (e.type) {
    case 2:
        return msdf_linearDist(&e, origin, param);
    case 3:
        return msdf_quadraticDist(&e, origin, param);
    default:
        return msdf_cubicDist(&e, origin, param);
    }
}

struct DistanceCase {
    const char *what;
    int type;
    msdf_Vec2 p[4];
    msdf_Vec2 origin;
    double dist, d, param;
    double param_tolerance;  // 0: bit for bit
    double pseudo_dist, pseudo_d;
};

void expect_distance(const DistanceCase &c)
{
    SCOPED_TRACE(testing::Message() << c.what << ", origin (" << c.origin[0] << ", " << c.origin[1] << ")");
    msdf_EdgeSegment e = edge(c.type, c.p);
    double param = 42.0;
    msdf_signedDistance sd = edge_distance(e, c.origin, &param);
    EXPECT_EXACT(c.dist, sd.dist);
    EXPECT_EXACT(c.d, sd.d);
    if (c.param_tolerance > 0)
        EXPECT_NEAR(c.param, param, c.param_tolerance);
    else
        EXPECT_EXACT(c.param, param);
    msdf_distToPseudo(&sd, c.origin, param, &e);
    EXPECT_EXACT(c.pseudo_dist, sd.dist) << "pseudo";
    EXPECT_EXACT(c.pseudo_d, sd.d) << "pseudo";
}

#define LINE {{0, 0}, {2, 0}}
#define ARCH {{0, 0}, {1, 1}, {2, 0}}
#define BUMP {{0, 0}, {0, 1}, {2, 1}, {2, 0}}
#define POINT4 {{1, 1}, {1, 1}, {1, 1}, {1, 1}}

// Positive on the right of the direction of travel; an end point on the
// tangent line gives the negative sign. The pseudo-distance measures to the
// end's tangent line when the origin lies beyond that end.
TEST(EdgeDistance, LineOrigins)
{
    const DistanceCase cases[] = {
        {"below the middle", 2, LINE, {1, -1}, 1, 0, 0.5, 0, 1, 0},
        {"on the middle", 2, LINE, {1, 0}, 0.0, 0, 0.5, 0, 0.0, 0},
        {"on the extension", 2, LINE, {3, 0}, -1, 1, 1.5, 0, 0.0, 0},
        {"below beyond the end", 2, LINE, {3, -1}, root2, half_root2, 1.5, 0, 1, 0},
        {"above before the start", 2, LINE, {-1, 1}, -root2, half_root2, -0.5, 0, -1, 0},
        {"on the start", 2, LINE, {0, 0}, -0.0, nan_d, 0.0, 0, -0.0, nan_d},
        {"on the end", 2, LINE, {2, 0}, -0.0, nan_d, 1.0, 0, -0.0, nan_d},
        // In float the end point is as far as the perpendicular: that is not
        // nearer, so the end point's distance and d stand.
        {"far above near the start", 2, LINE, {0.001f, 1000}, -1000, 0x1.0c6f7cp-20, 0x1.0624dep-11, 0, -1000, 0x1.0c6f7cp-20},
        {"coincident points", 2, POINT4, {0, 0}, -root2, nan_d, nan_d, 0, -root2, nan_d},
    };
    for (const auto &c : cases)
        expect_distance(c);
}

TEST(EdgeDistance, QuadraticOrigins)
{
    const DistanceCase cases[] = {
        {"below the apex", 3, ARCH, {1, 0}, 0.5, 0, 0.5, 1e-12, 0.5, 0},
        {"above the apex", 3, ARCH, {1, 2}, -1.5, 0, 0.5, 1e-12, -1.5, 0},
        {"beyond the end", 3, ARCH, {3, 0}, -1, half_root2, 1.5, 0, -half_root2, 0},
        {"before the start", 3, ARCH, {-1, 0}, -1, half_root2, -0.5, 0, -half_root2, 0},
        {"right of and below the end", 3, ARCH, {2.5f, -2}, 0x1.07e0f6p+1, 0x1.b70952p-1, 2.25, 0, 0x1.0f876cp+0, 0},
        {"on the end", 3, ARCH, {2, 0}, -0.0, 0, 1.0, 0, -0.0, 0},
        {"coincident points", 3, POINT4, {0, 0}, -root2, nan_d, nan_d, 0, -root2, nan_d},
    };
    for (const auto &c : cases)
        expect_distance(c);
}

// The start's projection of (-1, 0) is exactly -0: inside the range, so d
// is 0 and no pseudo-distance applies.
TEST(EdgeDistance, CubicOrigins)
{
    const DistanceCase cases[] = {
        {"below the middle", 4, BUMP, {1, 0}, 0.75, 0, 0.5, 0, 0.75, 0},
        {"above the middle", 4, BUMP, {1, 2}, -1.25, 0, 0.5, 1e-3, -1.25, 0},
        {"level with the start", 4, BUMP, {-1, 0}, -1, 0, -0.0, 0, -1, 0},
        {"level with the end", 4, BUMP, {3, 0}, -1, 0, 1, 0, -1, 0},
        {"on the start's tangent behind it", 4, BUMP, {0, -1}, -1, 1, -1, 0, 0.0, 0},
        {"on the end's tangent beyond it", 4, BUMP, {2, -1}, -1, 1, 2, 0, 0.0, 0},
        {"on the start", 4, BUMP, {0, 0}, -0.0, 0, -0.0, 0, -0.0, 0},
        {"on the end", 4, BUMP, {2, 0}, -0.0, 0, 1, 0, -0.0, 0},
        {"coincident points", 4, POINT4, {0, 0}, -root2, nan_d, nan_d, 0, -root2, nan_d},
    };
    for (const auto &c : cases)
        expect_distance(c);
}

// On the start of a quadratic the stored parameter is a zero of either sign.
TEST(EdgeDistance, QuadraticOnItsStart)
{
    const msdf_Vec2 arch[3] = ARCH;
    msdf_EdgeSegment e = edge(3, arch);
    msdf_Vec2 origin = {0, 0};
    double param = 42.0;
    msdf_signedDistance sd = msdf_quadraticDist(&e, origin, &param);
    EXPECT_EXACT(-0.0, sd.dist);
    EXPECT_EXACT(0.0, sd.d);
    EXPECT_EQ(0.0, param);
}

// Each row pins one step whose precision or order is easy to get wrong; the
// values come from evaluating the steps one by one, and the row fails when
// its step is done the other way.
TEST(EdgeDistance, StepsRoundAsWritten)
{
    const DistanceCase cases[] = {
        // 3/9 divided in float, then widened.
        {"line parameter quotient in float", 2, {{0, 0}, {3, 0}}, {1, 1}, -1, 0, (double)0x1.555556p-2f, 0, -1, 0},
        // The perpendicular divides by the length; normalising would give 0x1.f908ap-1.
        {"line perpendicular divides", 2, {{0, 0}, {1, 6}}, {1, 0}, (double)0x1.f9089ep-1f, 0, (double)0x1.bacf92p-6f, 0, (double)0x1.f9089ep-1f, 0},
        {"quadratic coefficient c in float", 3, {{-0x1.7p+1f, 0x1p+2f}, {-0x1p+2f, -0x1p+0f}, {-0x1.9p+1f, 0x1.7p+1f}},
         {0x1.d9999ap+1f, -0x1.333334p-2f}, -0x1.d6da9ap+2, 0, 0x1.61ddcf08fac32p-1, 0, -0x1.d6da9ap+2, 0},
        {"quadratic coefficient b in float", 3, {{-0x1.600626p-2f, 0x1.1bbf9p+2f}, {0x1.7d5ff6p+0f, 0x1.00938ap+2f}, {-0x1.ef18acp+1f, -0x1.3cbba2p-2f}},
         {-0x1.733334p+1f, -0x1.333334p+0f}, -0x1.4d1b16p+0, 0, 0x1.f8d8df94912cep-1, 0, -0x1.4d1b16p+0, 0},
        // ((p[0] + p[2]) - p[1]) - p[1], not (p[0] + p[2]) - 2 p[1].
        {"quadratic br subtracts p[1] twice", 3, {{0x1.23dca8p+2f, 0x1.1e9c0ep+2f}, {-0x1.1bceap+2f, -0x1.09ae92p+2f}, {0x1.ad7046p+1f, 0x1.2e0aa6p+1f}},
         {0x1.4p+1f, 0x1.39999ap+2f}, 0x1.bb816cp+0, 0, 0x1.9969373ddfd1p-5, 0, 0x1.bb816cp+0, 0},
        // The curve point is evaluated in double and narrowed once.
        {"quadratic interior point narrowed once", 3, {{0x1.dp+1f, -0x1.38p+2f}, {0x1p+0f, -0x1.ap+0f}, {0x1.cp+0f, -0x1.28p+2f}},
         {0x1.666666p-1f, -0x1.99999ap+1f}, 0x1.d884aep-1, 0, 0x1.685582af7950cp-1, 0, 0x1.d884aep-1, 0},
        // A curve folding back on itself passes the nearest point twice: the
        // second, equal candidate replaces the first.
        {"quadratic equal interior candidate replaces", 3, {{-0x1.8p+1f, 0x1.9p+1f}, {-0x1.8p+1f, -0x1.2p+2f}, {-0x1.8p+1f, 0x1.cp+1f}},
         {-0x1.066666p+2f, 0x1.666666p+0f}, -0x1.199998p+0, 0, 0x1.b0d9f6733f51ep-1, 0, -0x1.199998p+0, 0},
        // d1, d2 evaluated in double and narrowed; the step quotient in float.
        {"cubic Newton polynomial and quotient", 4, {{-0x1.4p+0f, 0x1.18p+2f}, {0x1.dp+1f, -0x1.8p+1f}, {0x1.cp-1f, 0x1.28p+2f}, {0x1.4p+1f, 0x1.4p+2f}},
         {0x1.666666p+0f, -0x1.4cccccp+2f}, 0x1.97f466p+2, 0, 0x1.4a0f36c2c0000p-2, 0, 0x1.97f466p+2, 0},
        // t minus the float step, subtracted in double.
        {"cubic Newton subtraction in double", 4, {{0x1.08p+2f, -0x1.ep+1f}, {0x1.6p+1f, -0x1.cp-1f}, {-0x1.2p+2f, -0x1.4p+2f}, {-0x1.6p+1f, 0x1.18p+2f}},
         {0x0p+0f, 0x1.d9999ap+1f}, 0x1.69c9e4p+1, 0, 0x1.fcad68d8fadp-1, 0, 0x1.69c9e4p+1, 0},
        // The end's projection uses (ep_dir + origin) - p[3], in that order.
        {"cubic end projection order", 4, {{-0x1.ap+0f, -0x1.2p+2f}, {0x1p-2f, 0x1.ap+1f}, {0x1.cp-1f, -0x1.38p+2f}, {-0x1p+1f, -0x1.6p+1f}},
         {-0x1.4c3202p+1f, -0x1.6ce124p+1f}, -0x1.351ad4p-1, 0x1.6341ecp-1, 0x1.1dfef4p+0, 0, -0x1.bd2d7p-2, 0},
        // 3 as, 6 br, 3 ab and 6 as rounded to float before the polynomial.
        {"cubic derivative coefficients in float", 4, {{0x1.7779aep+1f, 0x1.9c19e6p+1f}, {-0x1.327da6p-3f, -0x1.311fep+1f}, {-0x1.3fb5fep+2f, 0x1.a0d0c6p+0f}, {-0x1.3098aep-2f, 0x1.4c7488p+1f}},
         {-0x1.4cccccp+0f, -0x1p+1f}, -0x1.296e66p+1, 0, 0x1.b06f6364p-2, 0, -0x1.296e66p+1, 0},
    };
    for (const auto &c : cases)
        expect_distance(c);
}

// Calls with a given distance and parameter on the line (0, 0) to (2, 0):
// the parameter only selects the end; the origin must lie strictly beyond
// it, and a tangent distance of equal magnitude replaces.
TEST(PseudoDistance, ReplacesOnlyBeyondAnEndAndWhenNotFarther)
{
    const msdf_Vec2 line[2] = LINE;
    const msdf_EdgeSegment e = edge(2, line);
    const struct {
        const char *what;
        msdf_Vec2 origin;
        double param;
        msdf_signedDistance given, result;
    } cases[] = {
        {"behind the start, equal magnitude", {-1, 1}, -0.5, {1, 0.5}, {-1, 0}},
        {"behind the start, nearer given", {-1, 1}, -0.5, {0.5, 0.3}, {0.5, 0.3}},
        {"level with the start", {0, 1}, -0.5, {1, 0.5}, {1, 0.5}},
        {"beyond the end", {3, 1}, 1.5, {1, 0.5}, {-1, 0}},
        {"beyond the end, below", {3, -0.5f}, 1.5, {2, 0.5}, {0.5, 0}},
        {"level with the end", {2, 1}, 1.5, {1, 0.5}, {1, 0.5}},
        {"parameter 1", {3, 1}, 1.0, {1, 0.5}, {1, 0.5}},
        {"parameter 0", {-1, 1}, 0.0, {1, 0.5}, {1, 0.5}},
        {"parameter -0", {-1, 1}, -0.0, {1, 0.5}, {1, 0.5}},
        {"parameter NaN", {-1, 1}, nan_d, {1, 0.5}, {1, 0.5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        msdf_signedDistance sd = c.given;
        msdf_distToPseudo(&sd, c.origin, c.param, &e);
        EXPECT_EXACT(c.result.dist, sd.dist);
        EXPECT_EXACT(c.result.d, sd.d);
    }
}

TEST(SignedCompare, SmallerMagnitudeThenSmallerTieBreak)
{
    const struct {
        msdf_signedDistance a, b;
        int nearer;
    } cases[] = {
        {{1, 0}, {-1, 0.5}, 1},
        {{2, 0}, {1, 0}, 0},
        {{1, 0.5}, {-1, 0.5}, 0},
        {{-0.5, 0.9}, {1, 0}, 1},
        {{1, 0.5}, {-0.5, 0.9}, 0},
        {{-0.0, 0}, {0.0, 0.1}, 1},
        {{1, nan_d}, {1, 0.5}, 0},
        {{1, 0.5}, {1, nan_d}, 0},
        {{nan_d, 0}, {1, 0}, 0},
        {{1, 0}, {nan_d, 0}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "{" << c.a.dist << ", " << c.a.d << "} against {" << c.b.dist
                                        << ", " << c.b.d << "}");
        EXPECT_EQ(msdf_signedCompare(c.a, c.b), c.nearer);
    }
}

}  // namespace
