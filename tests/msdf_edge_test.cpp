// Points and directions of edge segments.
#include <gtest/gtest.h>

#include "exact_match.h"
#include "numerics.h"

namespace {

// Array parameters are really pointers, which is why an unused point can default to NULL. The
// coordinates are copied, so the segment does not depend on the caller's arrays afterwards.
msdf_EdgeSegment edge(int type, msdf_Vec2 p0, msdf_Vec2 p1, msdf_Vec2 p2 = NULL, msdf_Vec2 p3 = NULL)
{
    // Zeroes the whole segment, so points that are not given read as (0, 0).
    msdf_EdgeSegment e = {};
    e.color = msdf_edgeColor_white;
    e.type = type;
    const float *points[4] = {p0, p1, p2, p3};
    // Goes by which pointers are set, not by type, so a segment of an unsupported type can still
    // be given four points.
    for (int i = 0; i < 4; i++) {
        if (!points[i])
            continue;
        e.p[i][0] = points[i][0];
        e.p[i][1] = points[i][1];
    }
    return e;
}

// The dispatchers and the per-kind functions share this signature, so one checker can take either.
typedef void (*edge_eval)(float *r, const msdf_EdgeSegment *e, double param);

struct EvalCase {
    const char *what;
    msdf_EdgeSegment e;
    double param;
    msdf_Vec2 expected;
};

// Checks the dispatcher and the per-kind operation against the same value.
void expect_eval(const EvalCase &c, edge_eval dispatch, const edge_eval by_kind[3])
{
    SCOPED_TRACE(testing::Message() << c.what << " at " << c.param);
    // Preset to a value no case expects, so a function that writes nothing fails.
    msdf_Vec2 r = {42.0f, 42.0f}, k = {42.0f, 42.0f};
    dispatch(r, &c.e, c.param);
    // Types 2, 3 and 4 map to entries 0, 1 and 2. A case of another type would index outside the
    // table.
    by_kind[c.e.type - 2](k, &c.e, c.param);
    EXPECT_EXACT(c.expected[0], r[0]);
    EXPECT_EXACT(c.expected[1], r[1]);
    EXPECT_EXACT(c.expected[0], k[0]);
    EXPECT_EXACT(c.expected[1], k[1]);
}

// The order must follow type - 2, as expect_eval indexes it: line, quadratic, cubic.
const edge_eval points_by_kind[3] = {msdf_linearPoint, msdf_quadraticPoint, msdf_cubicPoint};
const edge_eval directions_by_kind[3] = {msdf_linearDirection, msdf_quadraticDirection,
                                         msdf_cubicDirection};

// Not const, because edge() takes its points as pointers to non-const floats.
msdf_Vec2 o = {0, 0}, x2 = {2, 0}, q1 = {1, 1}, c1 = {0, 1}, c2 = {2, 1};
const msdf_EdgeSegment line = edge(2, o, x2);
const msdf_EdgeSegment arch = edge(3, o, q1, x2);
const msdf_EdgeSegment bump = edge(4, o, c1, c2, x2);
// Each control point sits on its end point: the derivative vanishes at both ends.
const msdf_EdgeSegment flat_ends = edge(4, o, o, c2, c2);

TEST(EdgePoint, DeCasteljauOnEachKind)
{
    // At 0.5 the quadratic blends to (0.5, 0.5) and (1.5, 0.5), then to (1, 0.5). The parameter is
    // not clamped: the line at -1.5 gives 2 * -1.5 = -3.
    const EvalCase cases[] = {
        {"line", line, 0.25, {0.5f, 0.0f}},
        {"line extrapolated", line, -1.5, {-3.0f, 0.0f}},
        {"quadratic", arch, 0.5, {1.0f, 0.5f}},
        {"cubic", bump, 0.5, {1.0f, 0.75f}},
    };
    for (const auto &c : cases)
        expect_eval(c, msdf_point, points_by_kind);
}

// Odd coordinates, so that an end reached through a blend with rounding
// error would show.
TEST(EdgePoint, EndsAreTheEndPointsExactly)
{
    msdf_Vec2 a = {0.1f, -7.3f}, b = {1e-3f, 3.3f}, c = {-2.7f, 0.7f}, d = {123.456f, 1.0f / 3};
    const msdf_EdgeSegment edges[] = {edge(2, a, b), edge(3, a, b, c), edge(4, a, b, c, d)};
    for (const auto &e : edges) {
        // A segment of type n uses n points, so its end is at index n - 1.
        const float *end = e.p[e.type - 1];
        const EvalCase cases[] = {
            {"start", e, 0.0, {a[0], a[1]}},
            {"end", e, 1.0, {end[0], end[1]}},
        };
        for (const auto &c : cases)
            expect_eval(c, msdf_point, points_by_kind);
    }
}

// Every blend rounds to float. g++ 12 at -O2 with SLP vectorisation keeps
// this chain in doubles and rounds once, which gives y 0x1.b309acp+3.
TEST(EdgeRounding, CubicPointRoundsEveryBlend)
{
    msdf_Vec2 p0 = {0x1.c88p+3f, 0x1.8ep+4f}, p1 = {0x1.e4p+4f, -0x1.1p+3f},
              p2 = {0x1.c6p+2f, 0x1.d84p+4f}, p3 = {0x1.7cp+0f, -0x1.5dp+2f};
    // About 0.1636, written in hex so that the double is exact.
    const double t = 0x1.4f0a3d70a3d71p-3;
    // The construction step by step, each blend from the rounded results of
    // the earlier ones.
    msdf_Vec2 p12 = {0x1.a76376p+4f, -0x1.23f3ecp+1f}, a = {0x1.0e16d0p+4f, 0x1.36a414p+4f},
              b = {0x1.272afep+4f, 0x1.fbb420p+3f}, c = {0x1.8b4514p+2f, 0x1.7cb824p+4f},
              d = {0x1.724a6cp+4f, 0x1.fc2684p+0f}, point = {0x1.337522p+4f, 0x1.b309aap+3f};
    // The order is that of the construction: b and d both need p12, and the point needs b and d.
    const struct {
        const char *step;
        const float *from, *to, *blend;
    } steps[] = {
        {"p12", p1, p2, p12}, {"a", p0, p1, a},    {"b", a, p12, b},
        {"c", p2, p3, c},     {"d", p12, c, d},     {"point", b, d, point},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        msdf_Vec2 r;
        // Each blend starts from the listed values, not from the previous result, so a failure
        // names the step that went wrong and does not carry into the later ones.
        msdf_mix(r, s.from, s.to, t);
        EXPECT_EXACT(s.blend[0], r[0]);
        EXPECT_EXACT(s.blend[1], r[1]);
    }
    expect_eval({"worked cubic", edge(4, p0, p1, p2, p3), t, {point[0], point[1]}}, msdf_point,
                points_by_kind);
}

// Rounding the inner blends matters for the other chains too; unrounded,
// the quadratic's x would be -0x1.6252bep+3 and the cubic's x 0x1.3c91d2p+2.
TEST(EdgeRounding, QuadraticPointAndCubicDirectionRoundEveryBlend)
{
    msdf_Vec2 a = {-19.25f, 9.4375f}, b = {19.375f, 15.5625f}, c = {-22.375f, 13.0625f};
    expect_eval({"quadratic point", edge(3, a, b, c), 0.84, {-0x1.6252bcp+3f, 0x1.b488cep+3f}},
                msdf_point, points_by_kind);
    msdf_Vec2 p0 = {3.9375f, 10.8125f}, p1 = {24.9375f, 4.75f}, p2 = {3.875f, 7.5f},
              p3 = {12.5625f, -12.875f};
    expect_eval({"cubic direction", edge(4, p0, p1, p2, p3), 0.24, {0x1.3c91d0p+2f, -0x1.d60760p+1f}},
                msdf_direction, directions_by_kind);
}

TEST(EdgeDirection, TangentOfEachKind)
{
    msdf_Vec2 cusp0 = {0, 0}, cusp1 = {1, 1}, cusp2 = {0, 1}, cusp3 = {1, 0};
    // Neighbouring points differ by (1, 1), (-1, 0) and (1, -1). At 0.5 these blend to (0, 0.5)
    // and (0, -0.5), then to (0, 0), so the direction vanishes inside the curve, where no fallback
    // applies.
    const msdf_EdgeSegment cusp = edge(4, cusp0, cusp1, cusp2, cusp3);
    // Directions leave out the degree factor: the quadratic starts with p[1] - p[0] = (1, 1), not
    // twice that, and the cubic's middle is (1, 0) where the true derivative is (3, 0).
    const EvalCase cases[] = {
        {"line", line, 0.0, {2, 0}},
        {"line", line, 0.5, {2, 0}},
        {"line", line, 1.0, {2, 0}},
        {"line outside", line, -3.0, {2, 0}},
        {"line outside", line, 7.0, {2, 0}},
        {"quadratic", arch, 0.0, {1, 1}},
        {"quadratic", arch, 0.5, {1, 0}},
        {"quadratic", arch, 1.0, {1, -1}},
        {"cubic", bump, 0.0, {0, 1}},
        {"cubic", bump, 0.5, {1, 0}},
        {"cubic", bump, 1.0, {0, -1}},
        {"start fallback p[2] - p[0]", flat_ends, 0.0, {2, 1}},
        {"start fallback at -0", flat_ends, -0.0, {2, 1}},
        {"end fallback p[3] - p[1]", flat_ends, 1.0, {2, 1}},
        {"regular inside", flat_ends, 0.5, {1, 0.5f}},
        // Rounds to zero without being at the start: no fallback.
        {"zero near the start", flat_ends, 1e-300, {0, 0}},
        {"cusp inside", cusp, 0.5, {0, 0}},
    };
    for (const auto &c : cases)
        expect_eval(c, msdf_direction, directions_by_kind);
}

TEST(EdgeDispatch, OtherTypesLeaveTheResultAlone)
{
    msdf_Vec2 a = {1, 2}, b = {3, 4}, c = {5, 6}, d = {7, 8};
    // Includes 1 and 5, the values on either side of the supported 2 to 4. The dispatchers are
    // called directly below because expect_eval cannot index its table with these types.
    const int others[] = {0, 1, 5, -2};
    for (int type : others) {
        SCOPED_TRACE(type);
        msdf_EdgeSegment e = edge(type, a, b, c, d);
        // Both ends are included because the cubic direction treats them as special cases.
        const double params[] = {0.0, 0.5, 1.0};
        for (double t : params) {
            // The two coordinates differ in sign, so swapped values are noticed as well as
            // overwritten ones.
            msdf_Vec2 point = {-9.5f, 9.5f}, dir = {-9.5f, 9.5f};
            msdf_point(point, &e, t);
            msdf_direction(dir, &e, t);
            EXPECT_EXACT(-9.5f, point[0]);
            EXPECT_EXACT(9.5f, point[1]);
            EXPECT_EXACT(-9.5f, dir[0]);
            EXPECT_EXACT(9.5f, dir[1]);
        }
    }
}

}  // namespace
