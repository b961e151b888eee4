// Real roots of quadratic and cubic equations, all in double. Roots are
// neither sorted, merged nor restricted to an interval.
#include <math.h>

#include "roots.h"

static const double near_zero = msdf_rootsNearZero;
static const double two_pi = 6.283185307179586;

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

// Three real roots by the trigonometric method, for r^2 < q^3; otherwise
// Cardano's (roots.h), where x[1] + i x[2] is the complex pair and x[1]
// counts as a double root once the imaginary part vanishes. All of x is
// written on both paths.
int msdf_solveCubicThreeRoots(double x[3], double a, double q, double r, double q3)
{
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

int msdf_solveCubicNormed(double x[3], double a, double b, double c)
{
    return msdf_solveCubicNormedInline(x, a, a * a, a / 3, b, c);
}

// The same steps as a prepared solve (roots.h), so both give the same roots.
int msdf_solveCubic(double x[3], double a, double b, double c, double d)
{
    msdf_CubicLead lead;
    msdf_cubicLeadPrepare(&lead, a, b);
    return msdf_solveCubicLead(x, &lead, c, d);
}
