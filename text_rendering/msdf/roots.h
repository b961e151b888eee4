// The cubic solve's bodies, inline: solve.cpp's functions are built from
// them, and the culled evaluation solves a quadratic edge's cubic at every
// texel with what depends on its two leading coefficients alone computed
// once per glyph. Both run the same operations in the same order, so they
// give the same roots, bit for bit. The culled evaluation takes only roots
// strictly within 0 to 1; its solve leaves out Cardano's roots where an
// estimate of the cube root proves none of them lies there (about a third
// of the solves), so pow is not called for them. The field needs the
// other roots only through what they decide, so for it a finer estimate
// may stand in for pow there too, with a bound of its roots' error
// (distance_inline.h certifies what they decide).
#ifndef MSDF_ROOTS_H
#define MSDF_ROOTS_H

#include <math.h>
#include <stdint.h>
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "numerics.h"

static const double msdf_rootsNearZero = 1e-14;

static const double msdf_oneThird = 0.3333333333333333;
static const double msdf_halfSqrt3 = 0.8660254037844386;

// Cardano's roots from its terms A and B, with a_third = a / 3: the real
// root, the complex pair's real part and its imaginary part.
static inline int msdf_cardanoRootsOf(double x[3], double A, double B, double a_third)
{
    x[0] = (A + B) - a_third;
    x[1] = -0.5 * (A + B) - a_third;
    x[2] = msdf_halfSqrt3 * (A - B);
    return fabs(x[2]) < msdf_rootsNearZero ? 2 : 1;
}

// Cardano's roots of x^3 + a x^2 + b x + c = 0 from q, r and
// s = |r| + sqrt(r^2 - q^3), with a_third = a / 3.
static inline int msdf_cardanoRoots(double x[3], double s, double r, double q, double a_third)
{
    double A = -pow(s, msdf_oneThird);
    if (r < 0)
        A = -A;
    double B = A == 0 ? 0 : q / A;
    return msdf_cardanoRootsOf(x, A, B, a_third);
}

// Where s may be judged without pow: pow(s, 1/3) then stays far from
// overflow and underflow, and its exponent's distance from a third moves it
// by less than 2^-46.
static const double msdf_cardanoJudgedLeast = 0x1p-900, msdf_cardanoJudgedMost = 0x1p900;

// One of Newton's steps towards s^(-1/3), with s_third = s / 3: no
// division. It squares the error and doubles it. The fine estimate takes
// s_third as s times a rounded third, which its bound allows: a division
// there would hold up the step.
static inline double msdf_inverseCubeRootStep(double z, double s_third)
{
    return z * (4.0 / 3 - (s_third * z) * (z * z));
}

// s = 2^(3k + j) m with m in [1, 2) and j in {0, 1, 2}, for s within the
// judged range: 2^-k 2^(-j/3) in *scale and m - 1.5 (exact) in *t, so that
// s^(-1/3) = *scale (*t + 1.5)^(-1/3). The exponent's integer work runs
// beside the fits below, which wait on t alone.
static inline void msdf_cubeRootReduce(double s, double *scale, double *t)
{
    static const double inverse_cube_root_of_two_to[3] = {1.0, 0.79370052598409979,
                                                          0.62996052494743658};
    uint64_t bits;
    memcpy(&bits, &s, sizeof bits);
    unsigned biased = (unsigned)(bits >> 52);  // s > 0: no sign bit
    unsigned third = biased * 21846u >> 16;    // biased / 3 below 2^15
    uint64_t power_bits = (uint64_t)(1364 - third) << 52;  // biased = 3 (k + 341) + j
    double power;
    memcpy(&power, &power_bits, sizeof power);
    *scale = power * inverse_cube_root_of_two_to[biased - 3 * third];
#ifdef __SSE2__
    // The significand stays in its register.
    const __m128d significand = _mm_castsi128_pd(_mm_set1_epi64x(0x000FFFFFFFFFFFFFll));
    const __m128d one = _mm_set1_pd(1.0);
    __m128d m = _mm_or_pd(_mm_and_pd(_mm_set_sd(s), significand), one);
    *t = _mm_cvtsd_f64(m) - 1.5;
#else
    uint64_t m_bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double m;
    memcpy(&m, &m_bits, sizeof m);
    *t = m - 1.5;
#endif
}

// s^(-1/3) for s within the judged range, to a relative 2^-15 (6.9e-6 at
// most, tests/msdf_solve_test.cpp sweeps it): a fit of degree 5 to
// (t + 1.5)^(-1/3) on [-0.5, 0.5] (Chebyshev's, 2^-17.1 off), by Estrin's
// scheme, scaled.
static inline double msdf_inverseCubeRootEstimate(double s)
{
    static const double c[6] = {0.873585263192336,     -0.1941318962123832,
                                0.08593584269932265,   -0.044529554849620206,
                                0.028411971197569164,  -0.016511679091286462};
    double scale, t;
    msdf_cubeRootReduce(s, &scale, &t);
    double t2 = t * t;
    double fit = ((c[0] + c[1] * t) + t2 * (c[2] + c[3] * t)) + (t2 * t2) * (c[4] + c[5] * t);
    return fit * scale;
}

// The same to a relative 2^-43 (5.8e-14 at most, swept too): a fit of
// degree 7 (2^-22.5 off), scaled, and one step.
static inline double msdf_inverseCubeRootFine(double s)
{
    static const double c[8] = {0.8735803478023719,   -0.19412891977255461,
                                0.08629447446313872,  -0.04474678324083185,
                                0.024560602716573295, -0.014178494220264997,
                                0.010312284152979074, -0.0062478260538475945};
    double scale, t;
    msdf_cubeRootReduce(s, &scale, &t);
    double t2 = t * t;
    double low = (c[0] + c[1] * t) + t2 * (c[2] + c[3] * t);
    double high = (c[4] + c[5] * t) + t2 * (c[6] + c[7] * t);
    double fit = low + (t2 * t2) * high;
    return msdf_inverseCubeRootStep(fit * scale, s * (1.0 / 3));
}

// Cardano's terms from z, an estimate of s^(-1/3), in place of pow: A from
// s z^2 and B from q z (Cardano's q / A).
static inline void msdf_cardanoTermsFromEstimate(double *A, double *B, double z, double s,
                                                 double r, double q)
{
    *A = -(s * z) * z;
    *B = -q * z;
    if (r < 0) {
        *A = -*A;
        *B = -*B;
    }
}

// 1 when no root msdf_cardanoRoots computes from s counts strictly within 0
// to 1: x[0] lies outside, and so does x[1] unless x[2] is too large for it
// to count. Judged from msdf_inverseCubeRootEstimate in place of pow: A
// (from s z^2) and B (from q z) then differ from Cardano's by less than
// 2^-13 of their size (the estimate's error twice, pow's error of under an
// ulp, a few roundings), so the roots by less than 2^-13 of
// m = |A| + |B| + |a_third|; the margin is 2^-11 of m. Anything else, NaN
// included, is 0. (The solve checks the judged range again before the fine
// roots: one check for both measured 3% slower.)
static inline int msdf_cardanoOutsideUnit(double s, double r, double q, double a_third)
{
    if (!(s >= msdf_cardanoJudgedLeast && s <= msdf_cardanoJudgedMost))
        return 0;
    double A, B;
    msdf_cardanoTermsFromEstimate(&A, &B, msdf_inverseCubeRootEstimate(s), s, r, q);
    double margin = (fabs(A) + fabs(B) + fabs(a_third)) * 0x1p-11;
    double x[3];
    msdf_cardanoRootsOf(x, A, B, a_third);
    int x0_outside = x[0] < -margin || x[0] > 1 + margin;
    int x1_outside =
        x[1] < -margin || x[1] > 1 + margin || fabs(x[2]) > msdf_rootsNearZero + margin;
    return x0_outside && x1_outside;
}

// Cardano's roots from msdf_inverseCubeRootFine in place of pow, with
// *error a bound of their distance from msdf_cardanoRoots': A (from s z^2)
// and B (from q z) differ from Cardano's by less than 2^-41.9 of their size
// (twice the estimate's error, and beside it the exponent's gap from a
// third, under 2^-46, pow's error of under an ulp and the roundings), so
// the roots by less than 2^-41.5 of m = |A| + |B| + |a_third|; *error is
// 2^-40 of m (where that leaves a root in doubt the reference answers; a
// bound of 2^-43 left 10% fewer measurements to it). The same count as
// msdf_cardanoRoots, or -1 where the imaginary part lies too near the
// double root's threshold (or is NaN) for it to be certain.
static inline int msdf_cardanoRootsFine(double x[3], double s, double r, double q,
                                        double a_third, double *error)
{
    double A, B;
    msdf_cardanoTermsFromEstimate(&A, &B, msdf_inverseCubeRootFine(s), s, r, q);
    *error = (fabs(A) + fabs(B) + fabs(a_third)) * 0x1p-40;
    int count = msdf_cardanoRootsOf(x, A, B, a_third);
    double imaginary = fabs(x[2]);
    int two_certain = imaginary + *error < msdf_rootsNearZero;
    int one_certain = imaginary - *error >= msdf_rootsNearZero;
    return two_certain || one_certain ? count : -1;
}

// Cardano's method for x^3 + a x^2 + b x + c = 0, with a2 = a * a and
// a_third = a / 3 given; the trigonometric method, which few equations
// take, is called. within_unit (a constant where it is inlined) leaves out
// Cardano's roots, returning none, where msdf_cardanoOutsideUnit finds that
// none of them counts within 0 to 1. With error (not NULL, within_unit
// only) the other Cardano roots within the judged range come from
// msdf_cardanoRootsFine, each within *error of the exact ones; *error
// stays 0 where the roots are exact.
static inline int msdf_solveCubicNormedBody(double x[3], double a, double a2, double a_third,
                                            double b, double c, int within_unit,
                                            double *error)
{
    double q = (a2 - 3 * b) / 9;
    double r = (a * (2 * a2 - 9 * b) + 27 * c) / 54;
    double r2 = r * r;
    double q3 = q * q * q;
    if (r2 < q3)
        return msdf_solveCubicThreeRoots(x, a, q, r, q3);
    double s = fabs(r) + sqrt(r2 - q3);
    if (within_unit) {
        // A cubic with one real root has it outside 0 to 1 where its values
        // at 0 and 1 have one sign: the estimate is made only there, and
        // nearly always confirms it (the sign test is a guess; the estimate
        // decides).
        int same_sign_at_ends = (c > 0) == (1 + a + b + c > 0);
        if (same_sign_at_ends && msdf_cardanoOutsideUnit(s, r, q, a_third))
            return 0;
        if (error && s >= msdf_cardanoJudgedLeast && s <= msdf_cardanoJudgedMost) {
            int count = msdf_cardanoRootsFine(x, s, r, q, a_third, error);
            if (count > 0)
                return count;
            *error = 0;
        }
    }
    return msdf_cardanoRoots(x, s, r, q, a_third);
}

static inline int msdf_solveCubicNormedInline(double x[3], double a, double a2, double a_third,
                                              double b, double c)
{
    return msdf_solveCubicNormedBody(x, a, a2, a_third, b, c, 0, NULL);
}

// The leading coefficients a and b of a x^3 + b x^2 + c x + d, and the
// normed equation's x^2 coefficient b / a, its square and its third.
typedef struct msdf_CubicLead {
    double a, b, normed, normed2, normed_third;
} msdf_CubicLead;

static inline void msdf_cubicLeadPrepare(msdf_CubicLead *k, double a, double b)
{
    k->a = a;
    k->b = b;
    k->normed = b / a;
    k->normed2 = k->normed * k->normed;
    k->normed_third = k->normed / 3;
}

static inline int msdf_solveCubicLeadBody(double x[3], const msdf_CubicLead *k, double c,
                                          double d, int within_unit, double *error)
{
    if (fabs(k->a) < msdf_rootsNearZero)
        return msdf_solveQuadratic(x, k->b, c, d);
    return msdf_solveCubicNormedBody(x, k->normed, k->normed2, k->normed_third, c / k->a,
                                     d / k->a, within_unit, error);
}

// msdf_solveCubic(x, k->a, k->b, c, d).
static inline int msdf_solveCubicLead(double x[3], const msdf_CubicLead *k, double c, double d)
{
    return msdf_solveCubicLeadBody(x, k, c, d, 0, NULL);
}

// msdf_solveCubicLead's roots for a search that takes only those strictly
// within 0 to 1: the same roots, or none where Cardano's all lie outside.
static inline int msdf_solveCubicLeadWithinUnit(double x[3], const msdf_CubicLead *k, double c,
                                                double d)
{
    return msdf_solveCubicLeadBody(x, k, c, d, 1, NULL);
}

// The same, but where Cardano's method would call pow for roots that may
// count, roots within *error of its roots (*error 0 where they are its
// roots).
static inline int msdf_solveCubicLeadEstimated(double x[3], const msdf_CubicLead *k, double c,
                                               double d, double *error)
{
    *error = 0;
    return msdf_solveCubicLeadBody(x, k, c, d, 1, error);
}

#endif
