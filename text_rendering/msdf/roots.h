// The cubic solve's bodies, inline: solve.cpp's functions are built from
// them, and the culled evaluation solves a quadratic edge's cubic at every
// texel with what depends on its two leading coefficients alone computed
// once per glyph. Both run the same operations in the same order, so they
// give the same roots, bit for bit.
#ifndef MSDF_ROOTS_H
#define MSDF_ROOTS_H

#include <math.h>

#include "numerics.h"

static const double msdf_rootsNearZero = 1e-14;

// Cardano's method for x^3 + a x^2 + b x + c = 0, with a2 = a * a and
// a_third = a / 3 given; the trigonometric method, which few equations
// take, is called.
static inline int msdf_solveCubicNormedInline(double x[3], double a, double a2, double a_third,
                                              double b, double c)
{
    static const double one_third = 0.3333333333333333;
    static const double half_sqrt3 = 0.8660254037844386;
    double q = (a2 - 3 * b) / 9;
    double r = (a * (2 * a2 - 9 * b) + 27 * c) / 54;
    double r2 = r * r;
    double q3 = q * q * q;
    if (r2 < q3)
        return msdf_solveCubicThreeRoots(x, a, q, r, q3);
    double A = -pow(fabs(r) + sqrt(r2 - q3), one_third);
    if (r < 0)
        A = -A;
    double B = A == 0 ? 0 : q / A;
    x[0] = (A + B) - a_third;
    x[1] = -0.5 * (A + B) - a_third;
    x[2] = half_sqrt3 * (A - B);
    return fabs(x[2]) < msdf_rootsNearZero ? 2 : 1;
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

// msdf_solveCubic(x, k->a, k->b, c, d).
static inline int msdf_solveCubicLead(double x[3], const msdf_CubicLead *k, double c, double d)
{
    if (fabs(k->a) < msdf_rootsNearZero)
        return msdf_solveQuadratic(x, k->b, c, d);
    return msdf_solveCubicNormedInline(x, k->normed, k->normed2, k->normed_third, c / k->a,
                                       d / k->a);
}

#endif
