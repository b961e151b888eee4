// Float vector primitives, sign, median, blending and perpendiculars.
#include <gtest/gtest.h>

#include <math.h>

#include "exact_match.h"
#include "vector.h"

namespace {

const double nan_d = NAN;
const float nan_f = NAN;

TEST(NonZeroSign, OnlyPositiveNumbersArePositive)
{
    const struct {
        double n;
        int sign;
    } cases[] = {
        {0.0, -1}, {-0.0, -1}, {nan_d, -1}, {-nan_d, -1}, {0x1p-1074, 1}, {-0x1p-1074, -1},
        {INFINITY, 1}, {-INFINITY, -1}, {2.5, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(msdf_nonZeroSign(c.n), c.sign);
    }
}

// On ties the sign of a zero shows which operand each min and max picked.
TEST(Median, MiddleValueAndSecondOperandOnTiesAndNaN)
{
    const struct {
        double a, b, c, median;
    } cases[] = {
        {1, 3, 2, 2}, {3, 1, 2, 2}, {2, 2, 5, 2}, {5, 2, 2, 2}, {2, 5, 2, 2}, {-1, -7, 4, -1},
        {-0.0, 0.0, 1, 0.0}, {0.0, -0.0, 1, -0.0}, {-0.0, 0.0, -1, 0.0}, {1, 0.0, -0.0, -0.0}, {0.0, 0.0, -0.0, -0.0},
        {nan_d, 1, 2, 1}, {1, nan_d, 2, 2}, {1, 2, nan_d, nan_d}, {2, 1, nan_d, nan_d},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.c);
        EXPECT_EXACT(c.median, msdf_median(c.a, c.b, c.c));
    }
}

// (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 rounds to 1 + 2^-11 in float: the products
// and sums below come out 2^-11 only when each is rounded on its own, and
// 2^-11 + 2^-24 when a wider intermediate survives.
TEST(DotAndCross, EveryProductAndSumRoundsToFloat)
{
    const float near_one = 1.0f + 0x1p-12f;
    msdf_Vec2 a = {near_one, 1.0f}, b = {near_one, -1.0f}, c = {1.0f, near_one};
    EXPECT_EXACT(0x1p-11f, msdf_v2MulInner(a, b));
    EXPECT_EXACT(0x1p-11, msdf_cross(a, c));
    EXPECT_EXACT(-0x1p-11, msdf_cross(c, a));
}

TEST(DotAndCross, SumStartsAtPositiveZero)
{
    msdf_Vec2 neg = {-1.0f, -1.0f}, zero = {0.0f, 0.0f};
    EXPECT_EXACT(0.0f, msdf_v2MulInner(neg, zero));
    msdf_Vec2 a = {3.0f, -2.0f}, b = {5.0f, 4.0f};
    EXPECT_EXACT(7.0f, msdf_v2MulInner(a, b));
    EXPECT_EXACT(22.0, msdf_cross(a, b));
}

// sqrtf of the float dot product, not the square root of an exact sum.
TEST(Length, SquareRootOfTheFloatDotProduct)
{
    msdf_Vec2 v = {0x1.00bp+0f, 0x1.0058p+0f};
    EXPECT_EXACT(0x1.6ac49ap+0f, msdf_v2Leng(v));
    msdf_Vec2 w = {3.0f, -4.0f};
    EXPECT_EXACT(5.0f, msdf_v2Leng(w));
}

TEST(SubAndScale, WorkPerComponentAndAllowAliasing)
{
    msdf_Vec2 a = {5.0f, -1.5f}, b = {0.25f, 2.0f}, r;
    msdf_v2Sub(r, a, b);
    EXPECT_EXACT(4.75f, r[0]);
    EXPECT_EXACT(-3.5f, r[1]);
    msdf_v2Sub(a, a, b);
    EXPECT_EXACT(4.75f, a[0]);
    EXPECT_EXACT(-3.5f, a[1]);
    msdf_Vec2 c = {1.0f, 2.0f}, d = {4.0f, 8.0f};
    msdf_v2Sub(d, c, d);
    EXPECT_EXACT(-3.0f, d[0]);
    EXPECT_EXACT(-6.0f, d[1]);
    msdf_v2Scale(c, c, -0.5f);
    EXPECT_EXACT(-0.5f, c[0]);
    EXPECT_EXACT(-1.0f, c[1]);
}

// The reciprocal of the length is rounded to float and then multiplied in:
// for (1, 6) that gives a y one unit in the last place above the quotient.
TEST(Norm, ScalesByTheRoundedReciprocal)
{
    const struct {
        msdf_Vec2 v, unit;
    } cases[] = {
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{1.0f, 6.0f}, {0x1.50b06ap-3f, 0x1.f908ap-1f}},
        {{-2.0f, 0.0f}, {-1.0f, 0.0f}},
        {{0.0f, 0.0f}, {nan_f, nan_f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.v[0] << ", " << c.v[1]);
        msdf_Vec2 r;
        msdf_v2Norm(r, c.v);
        EXPECT_EXACT(c.unit[0], r[0]);
        EXPECT_EXACT(c.unit[1], r[1]);
        msdf_Vec2 same = {c.v[0], c.v[1]};
        msdf_v2Norm(same, same);
        EXPECT_EXACT(c.unit[0], same[0]);
        EXPECT_EXACT(c.unit[1], same[1]);
    }
}

// Each component is divided by the length, unlike msdf_v2Norm: (1, 6) turns
// into 0x1.f9089ep-1, not the normalised 0x1.f908ap-1.
TEST(Ortho, QuarterTurnDividedByTheLength)
{
    const struct {
        msdf_Vec2 v;
        int polarity, allow_zero;
        msdf_Vec2 ortho;
    } cases[] = {
        {{3.0f, 4.0f}, 1, 0, {-0.8f, 0.6f}},
        {{3.0f, 4.0f}, 0, 0, {0.8f, -0.6f}},
        {{3.0f, 4.0f}, 0, 1, {0.8f, -0.6f}},
        {{1.0f, 6.0f}, 1, 0, {-0x1.f9089ep-1f, 0x1.50b06ap-3f}},
        {{1.0f, 6.0f}, 0, 0, {0x1.f9089ep-1f, -0x1.50b06ap-3f}},
        {{0.0f, 0.0f}, 1, 0, {0.0f, 1.0f}},
        {{0.0f, 0.0f}, 0, 0, {0.0f, -1.0f}},
        {{0.0f, -0.0f}, 5, 0, {0.0f, 1.0f}},
        {{0.0f, 0.0f}, 1, 1, {0.0f, 0.0f}},
        {{0.0f, 0.0f}, 0, 7, {0.0f, 0.0f}},
        {{nan_f, 1.0f}, 0, 1, {nan_f, nan_f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.v[0] << ", " << c.v[1] << " polarity " << c.polarity
                                        << " allow_zero " << c.allow_zero);
        msdf_Vec2 r = {42.0f, 42.0f};
        msdf_getOrtho(r, c.v, c.polarity, c.allow_zero);
        EXPECT_EXACT(c.ortho[0], r[0]);
        EXPECT_EXACT(c.ortho[1], r[1]);
    }
}

TEST(Mix, EndsAreExactAndTheWeightIsNotClamped)
{
    const struct {
        msdf_Vec2 a, b;
        double weight;
        msdf_Vec2 mixed;
    } cases[] = {
        {{1e30f, 1e-30f}, {1e-30f, 1e30f}, 0.0, {1e30f, 1e-30f}},
        {{1e30f, 1e-30f}, {1e-30f, 1e30f}, 1.0, {1e-30f, 1e30f}},
        {{1.0f, 2.0f}, {3.0f, 6.0f}, 0.5, {2.0f, 4.0f}},
        {{1.0f, 2.0f}, {3.0f, 6.0f}, 2.0, {5.0f, 10.0f}},
        {{1.0f, 2.0f}, {3.0f, 6.0f}, -1.0, {-1.0f, -2.0f}},
        // In double with one rounding; float arithmetic would give x 0x1.75c2a4p-1.
        {{0x1.00001p+0f, 3.0f}, {0.1f, 7.0f}, 0.3, {0x1.75c2a6p-1f, 0x1.0cccccp+2f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.weight);
        msdf_Vec2 r;
        msdf_mix(r, c.a, c.b, c.weight);
        EXPECT_EXACT(c.mixed[0], r[0]);
        EXPECT_EXACT(c.mixed[1], r[1]);
        msdf_Vec2 into_a = {c.a[0], c.a[1]}, into_b = {c.b[0], c.b[1]};
        msdf_mix(into_a, into_a, c.b, c.weight);
        msdf_mix(into_b, c.a, into_b, c.weight);
        EXPECT_EXACT(c.mixed[0], into_a[0]);
        EXPECT_EXACT(c.mixed[1], into_a[1]);
        EXPECT_EXACT(c.mixed[0], into_b[0]);
        EXPECT_EXACT(c.mixed[1], into_b[1]);
    }
}

}  // namespace
