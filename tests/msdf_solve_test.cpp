// Real-root solvers of quadratic and cubic equations.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <array>
#include <vector>

#include "exact_match.h"
#include "numerics.h"
#include "roots.h"

namespace {

const double untouched = 42.0;
const double nan_d = NAN;

// The next of a fixed sequence of doubles in [-1, 1).
double uniform_unit(uint64_t *state)
{
    *state = *state * 6364136223846793005u + 1442695040888963407u;
    return (double)(int64_t)(*state >> 11) * 0x1p-52 - 1.0;
}

TEST(SolveQuadratic, CountsAndRootsOnEveryPath)
{
    const struct {
        const char *path;
        double a, b, c;
        int count;
        double x[2];
    } cases[] = {
        {"every x solves it", 0, 0, 0, -1, {untouched, untouched}},
        {"no x solves it", 0, 0, 1, 0, {untouched, untouched}},
        {"b below the threshold too", 0, 1e-15, 1, 0, {untouched, untouched}},
        {"linear", 0, 2, -4, 1, {2, untouched}},
        {"leading 1e-15 is zero", 1e-15, 2, -4, 1, {2, untouched}},
        {"two roots, + root first", 1, -3, 2, 2, {2, 1}},
        {"two roots, negative a", -1, 3, -2, 2, {1, 2}},
        {"double root", 1, 2, 1, 1, {-1, untouched}},
        {"no real root", 1, 0, 1, 0, {untouched, untouched}},
        {"NaN a passes the threshold", nan_d, 1, 1, 0, {untouched, untouched}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        double x[2] = {untouched, untouched};
        EXPECT_EQ(msdf_solveQuadratic(x, c.a, c.b, c.c), c.count);
        EXPECT_EXACT(c.x[0], x[0]);
        EXPECT_EXACT(c.x[1], x[1]);
    }
}

// 1e-14 itself is not below the threshold: the tiny leading term stays and
// brings a root near -2e14.
TEST(SolveQuadratic, ThresholdIsStrict)
{
    double x[2];
    ASSERT_EQ(msdf_solveQuadratic(x, 1e-14, 2, -4), 2);
    EXPECT_NEAR(x[0], 2, 1e-2);
    EXPECT_NEAR(x[1], -2e14, 1e2);
}

TEST(SolveCubic, TrigonometricPathKeepsItsRootOrder)
{
    double x[3];
    ASSERT_EQ(msdf_solveCubic(x, 1, -6, 11, -6), 3);
    EXPECT_NEAR(x[0], 1, 1e-12);
    EXPECT_NEAR(x[1], 3, 1e-12);
    EXPECT_NEAR(x[2], 2, 1e-12);
    ASSERT_EQ(msdf_solveCubic(x, 2, -12, 22, -12), 3);
    EXPECT_NEAR(x[0], 1, 1e-12);
    EXPECT_NEAR(x[1], 3, 1e-12);
    EXPECT_NEAR(x[2], 2, 1e-12);
}

// Cardano writes all three slots: x[0], then the real and imaginary parts of
// the complex pair; a vanishing imaginary part makes x[1] a double root.
TEST(SolveCubic, CardanoPathWithOneAndTwoRoots)
{
    const struct {
        const char *path;
        double a, b, c, d;
        int count;
        double x[3];
    } cases[] = {
        {"one root, r < 0", 1, 0, 0, -1, 1, {1, -0.5, 0.8660254037844386}},
        {"one root, r > 0", 1, 0, 0, 1, 1, {-1, 0.5, -0.8660254037844386}},
        {"r2 == q3: double root", 1, 0, -3, 2, 2, {-2, 1, 0}},
        {"x^3 = 0: A is -0, B is 0", 1, 0, 0, 0, 2, {0.0, -0.0, -0.0}},
        {"scaled", 2, 0, -6, 4, 2, {-2, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        double x[3] = {untouched, untouched, untouched};
        EXPECT_EQ(msdf_solveCubic(x, c.a, c.b, c.c, c.d), c.count);
        for (int i = 0; i < 3; i++)
            EXPECT_EXACT(c.x[i], x[i]) << "x[" << i << "]";
    }
}

// r == 0 with q3 < 0: A is negative, so the imaginary part is -1. The real
// parts are shifted by a / 3, the imaginary part is not.
TEST(SolveCubic, CardanoWithZeroR)
{
    const struct {
        double a, b, c;
        double x[3];
    } cases[] = {
        {0, 1, 0, {0, 0, -1}},    // x (x^2 + 1)
        {-3, 4, -2, {1, 1, -1}},  // (x - 1) (x^2 - 2x + 2)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a);
        double x[3];
        ASSERT_EQ(msdf_solveCubicNormed(x, c.a, c.b, c.c), 1);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(x[i], c.x[i], 1e-14) << "x[" << i << "]";
    }
}

TEST(SolveCubic, NaNTakesTheCardanoPath)
{
    double x[3] = {untouched, untouched, untouched};
    EXPECT_EQ(msdf_solveCubicNormed(x, nan_d, 0, 0), 1);
    EXPECT_TRUE(isnan(x[0]) && isnan(x[1]) && isnan(x[2]));
}

TEST(SolveCubic, NearZeroLeadingCoefficientIsAQuadratic)
{
    double x[3] = {untouched, untouched, untouched};
    EXPECT_EQ(msdf_solveCubic(x, 1e-15, 1, -3, 2), 2);
    EXPECT_EXACT(2.0, x[0]);
    EXPECT_EXACT(1.0, x[1]);
    EXPECT_EXACT(untouched, x[2]);
    EXPECT_EQ(msdf_solveCubic(x, 0, 0, 0, 0), -1);
    EXPECT_EQ(msdf_solveCubic(x, -1e-15, 0, 0, 3), 0);
    // At 1e-14 the cubic stays: Cardano finds only its far root near -1e14.
    EXPECT_EQ(msdf_solveCubic(x, 1e-14, 1, -3, 2), 1);
    EXPECT_NEAR(x[0], -1e14, 1e2);
}

// The culled evaluation solves with the leading coefficients' part made
// once: the same count and the same bits in every slot as msdf_solveCubic,
// on every path and for equations whose normed coefficients round.
TEST(SolveCubic, PreparedLeadGivesTheSameRoots)
{
    std::vector<std::array<double, 4>> equations = {
        {1, -6, 11, -6},   {2, -12, 22, -12}, {1, 0, 0, -1},   {1, 0, 0, 0},
        {2, 0, -6, 4},     {3, 1, -0.7, 0.1}, {1e-15, 1, -3, 2}, {1e-14, 1, -3, 2},
        {-1e-15, 0, 0, 3}, {0, 0, 0, 0},      {nan_d, 1, 2, 3},  {7, nan_d, 1, 1},
        {0.1, 0.3, nan_d, 0.5},
    };
    uint64_t state = 12345;
    auto next = [&state]() { return uniform_unit(&state); };
    for (int i = 0; i < 2000; i++) {
        double scale = ldexp(1.0, (int)(next() * 20));
        equations.push_back({next() * scale, next(), next() * scale, next()});
    }
    for (const auto &q : equations) {
        SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3]);
        double plain[3] = {untouched, untouched, untouched};
        double lead_x[3] = {untouched, untouched, untouched};
        msdf_CubicLead lead;
        msdf_cubicLeadPrepare(&lead, q[0], q[1]);
        ASSERT_EQ(msdf_solveCubicLead(lead_x, &lead, q[2], q[3]),
                  msdf_solveCubic(plain, q[0], q[1], q[2], q[3]));
        for (int i = 0; i < 3; i++)
            EXPECT_EXACT(plain[i], lead_x[i]) << "x[" << i << "]";
    }
}

// The estimates the solve takes Cardano's terms from, against the exact
// inverse cube root: the rough one that judges roots outside 0 to 1, and
// the fine one that stands in for pow. Their error depends on the mantissa
// and on the exponent modulo three, so three exponents at the range's
// middle and both its ends are swept.
TEST(SolveCubic, InverseCubeRootEstimatesAreWithinTheirBounds)
{
    const int mantissas = 200000;
    double rough = 0, fine = 0;
    for (int exponent : {-900, -899, -898, -1, 0, 1, 897, 898, 899})
        for (int i = 0; i <= mantissas; i++) {
            double s = ldexp(1.0 + (double)i / mantissas, exponent);
            if (s > msdf_cardanoJudgedMost)
                continue;
            long double exact = 1.0L / cbrtl((long double)s);
            rough = fmax(rough, (double)fabsl(msdf_inverseCubeRootEstimate(s) / exact - 1.0L));
            fine = fmax(fine, (double)fabsl(msdf_inverseCubeRootFine(s) / exact - 1.0L));
        }
    EXPECT_LE(rough, 0x1p-15);
    EXPECT_LE(fine, 0x1p-43);
}

// The cubic (t - root) (t^2 - 2 re t + re^2 + im^2), normed, as the lead
// form solves it.
static std::array<double, 4> with_roots(double root, double re, double im)
{
    double n = re * re + im * im;
    return {1.0, -root - 2 * re, 2 * re * root + n, -root * n};
}

// None of roots x[0 .. count - 1] lies strictly within 0 to 1.
static void expect_none_within_unit(const double *x, int count)
{
    for (int i = 0; i < count; i++)
        EXPECT_FALSE(0 < x[i] && x[i] < 1) << "x[" << i << "] " << x[i];
}

// Real roots a hair inside and outside 0 and 1 with complex pairs near and
// far, near double and triple roots, other scales, NaN, and random
// equations from *state.
static std::vector<std::array<double, 4>> equations_near_zero_and_one(uint64_t *state)
{
    std::vector<std::array<double, 4>> equations;
    for (int k = 1; k <= 60; k++) {
        double hair = ldexp(1.0, -k);
        for (double root : {hair, -hair, 1 - hair, 1 + hair})
            for (double re : {-3.0, -0.4, 0.5, 2.5})
                for (double im : {0.0, 1e-16, 1e-9, 0.01, 0.7, 40.0})
                    equations.push_back(with_roots(root, re, im));
    }
    equations.push_back({1, -3, 3, -1});          // a triple root at 1
    equations.push_back({1, -2, 1, 0});           // roots 0, 1, 1
    equations.push_back({1e6, 1, -3e6, 2e6});     // another lead
    equations.push_back({1e-10, 3, -1, 5e-11});   // a tiny lead
    equations.push_back({1, nan_d, 1, 1});
    equations.push_back({1, 0, INFINITY, 1});
    for (int i = 0; i < 20000; i++) {
        double scale = ldexp(1.0, (int)(uniform_unit(state) * 30));
        double a = uniform_unit(state) * scale, b = uniform_unit(state) * scale;
        double c = uniform_unit(state) * scale, d = uniform_unit(state) * scale;
        equations.push_back({a, b, c, d});
    }
    return equations;
}

// The solve for roots within 0 to 1 gives the plain solve's roots, or none
// where none of those counts within 0 to 1; the far and the interior cases
// check both outcomes occur.
TEST(SolveCubic, WithinUnitLeavesOutOnlyRootsOutsideZeroToOne)
{
    uint64_t state = 6789;
    std::vector<std::array<double, 4>> equations = equations_near_zero_and_one(&state);
    int left_out = 0;
    for (const auto &q : equations) {
        SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3]);
        msdf_CubicLead lead;
        msdf_cubicLeadPrepare(&lead, q[0], q[1]);
        double plain[3] = {untouched, untouched, untouched};
        double within[3] = {untouched, untouched, untouched};
        int plain_count = msdf_solveCubicLead(plain, &lead, q[2], q[3]);
        int within_count = msdf_solveCubicLeadWithinUnit(within, &lead, q[2], q[3]);
        if (within_count == 0 && plain_count > 0) {
            left_out++;
            expect_none_within_unit(plain, plain_count);
            continue;
        }
        ASSERT_EQ(within_count, plain_count);
        for (int i = 0; i < 3; i++)
            EXPECT_EXACT(plain[i], within[i]) << "x[" << i << "]";
    }
    EXPECT_GT(left_out, (int)equations.size() / 10);

    double x[3];
    msdf_CubicLead lead;
    msdf_cubicLeadPrepare(&lead, 1.0, with_roots(3.0, 0.5, 2.0)[1]);
    EXPECT_EQ(msdf_solveCubicLeadWithinUnit(x, &lead, with_roots(3.0, 0.5, 2.0)[2],
                                            with_roots(3.0, 0.5, 2.0)[3]),
              0);
    msdf_cubicLeadPrepare(&lead, 1.0, with_roots(0.5, 3.0, 2.0)[1]);
    EXPECT_EQ(msdf_solveCubicLeadWithinUnit(x, &lead, with_roots(0.5, 3.0, 2.0)[2],
                                            with_roots(0.5, 3.0, 2.0)[3]),
              1);
}

// The estimated solve gives the plain solve's count and roots within the
// error it gives of the plain roots (the plain roots bit for bit where
// that is 0), or none where none of the plain roots counts within 0 to 1.
// The same equations as above; the roots must lie within a quarter of the
// error given, which is four times their bound. Every outcome must occur.
TEST(SolveCubic, EstimatedRootsLieWithinTheirErrorOfThePlainOnes)
{
    uint64_t state = 6789;
    std::vector<std::array<double, 4>> equations = equations_near_zero_and_one(&state);
    int estimated = 0, exact = 0, left_out = 0;
    for (const auto &q : equations) {
        SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3]);
        msdf_CubicLead lead;
        msdf_cubicLeadPrepare(&lead, q[0], q[1]);
        double plain[3] = {untouched, untouched, untouched};
        double near[3] = {untouched, untouched, untouched};
        double error = -1;
        int plain_count = msdf_solveCubicLead(plain, &lead, q[2], q[3]);
        int near_count = msdf_solveCubicLeadEstimated(near, &lead, q[2], q[3], &error);
        ASSERT_GE(error, 0);
        if (near_count == 0 && plain_count > 0) {
            left_out++;
            expect_none_within_unit(plain, plain_count);
            continue;
        }
        ASSERT_EQ(near_count, plain_count);
        if (error == 0) {
            exact++;
            for (int i = 0; i < 3; i++)
                EXPECT_EXACT(plain[i], near[i]) << "x[" << i << "]";
            continue;
        }
        estimated++;
        for (int i = 0; i < plain_count; i++)
            EXPECT_LE(fabs(near[i] - plain[i]), error / 4) << "x[" << i << "] " << plain[i];
    }
    EXPECT_GT(estimated, (int)equations.size() / 4);
    EXPECT_GT(left_out, (int)equations.size() / 10);
    EXPECT_GT(exact, 100);
}

}  // namespace
