// Real roots of quadratic and cubic equations, all in double. Roots are
// neither sorted, merged nor restricted to an interval.
#include <math.h>

#include "numerics.h"

static const double near_zero = 1e-14;
static const double two_pi = 6.283185307179586;
static const double one_third = 0.3333333333333333;
static const double half_sqrt3 = 0.8660254037844386;

// A leading coefficient below near_zero makes the equation linear; -1 when
// every x solves it. x is written only for the roots counted.
int msdf_solveQuadratic(double x[2], double a, double b, double c)
{
    if (fabs(a) < near_zero) {
        if (fabs(b) < near_zero)
            return c == 0 ? -1 : 0;
        x[0] = -c / b;
        return 1;
    }
    double dscr = b * b - (4 * a) * c;
    if (dscr > 0) {
        double s = sqrt(dscr);
        x[0] = (s - b) / (a + a);
        x[1] = (-b - s) / (a + a);
        return 2;
    }
    if (dscr == 0) {
        x[0] = -b / (a + a);
        return 1;
    }
    return 0;
}

// Three real roots by the trigonometric method; otherwise Cardano's, where
// x[1] + i x[2] is the complex pair and x[1] counts as a double root once
// the imaginary part vanishes. All of x is written on both paths.
int msdf_solveCubicNormed(double x[3], double a, double b, double c)
{
    double a2 = a * a;
    double q = (a2 - 3 * b) / 9;
    double r = (a * (2 * a2 - 9 * b) + 27 * c) / 54;
    double r2 = r * r;
    double q3 = q * q * q;
    if (r2 < q3) {
        double t = r / sqrt(q3);
        if (t < -1)
            t = -1;
        if (t > 1)
            t = 1;
        t = acos(t);
        a /= 3;
        q = -2 * sqrt(q);
        x[0] = q * cos(t / 3) - a;
        x[1] = q * cos((t + two_pi) / 3) - a;
        x[2] = q * cos((t - two_pi) / 3) - a;
        return 3;
    }
    double A = -pow(fabs(r) + sqrt(r2 - q3), one_third);
    if (r < 0)
        A = -A;
    double B = A == 0 ? 0 : q / A;
    a /= 3;
    x[0] = (A + B) - a;
    x[1] = -0.5 * (A + B) - a;
    x[2] = half_sqrt3 * (A - B);
    return fabs(x[2]) < near_zero ? 2 : 1;
}

int msdf_solveCubic(double x[3], double a, double b, double c, double d)
{
    if (fabs(a) < near_zero)
        return msdf_solveQuadratic(x, b, c, d);
    return msdf_solveCubicNormed(x, b / a, c / a, d / a);
}
