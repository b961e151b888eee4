// Vector primitives private to the generator: float vectors, sign and median.
//
// Every float operation here rounds on its own (no fused or wider
// intermediates), because the distance tie-breaks compare results exactly.
// Vector results go to the caller's r, which may be the same array as an
// input: each component is read before it is written.
#ifndef MSDF_VECTOR_H
#define MSDF_VECTOR_H

#include <math.h>

#include "numerics.h"

static inline void msdf_v2Sub(float *r, const float *a, const float *b)
{
    r[0] = a[0] - b[0];
    r[1] = a[1] - b[1];
}

static inline void msdf_v2Scale(float *r, const float *v, float s)
{
    r[0] = v[0] * s;
    r[1] = v[1] * s;
}

// The sum starts at +0, so two products of -0 still give +0.
static inline float msdf_v2MulInner(const float *a, const float *b)
{
    float sum = 0.0f;
    sum += a[0] * b[0];
    sum += a[1] * b[1];
    return sum;
}

// msdf_v2MulInner without its +0 start, one add less: the two differ only
// where both products are -0 (this gives -0), so a caller uses it where
// that cannot happen or cannot matter, and says why.
static inline float msdf_v2MulInnerUnstarted(const float *a, const float *b)
{
    float sum = a[0] * b[0];
    sum += a[1] * b[1];
    return sum;
}

// A square is never -0, so the unstarted sum changes no bit.
static inline float msdf_v2Leng(const float *v)
{
    return sqrtf(msdf_v2MulInnerUnstarted(v, v));
}

// v scaled by the reciprocal of its length len, msdf_v2Leng(v): taken in
// double and narrowed; a zero v gives NaNs.
static inline void msdf_v2NormOfLength(float *r, const float *v, float len)
{
    float k = (float)(1.0 / (double)len);
    msdf_v2Scale(r, v, k);
}

static inline void msdf_v2Norm(float *r, const float *v)
{
    msdf_v2NormOfLength(r, v, msdf_v2Leng(v));
}

// The body of msdf_mix: r = (1 - weight) * a + b * weight in double,
// narrowed once per component. r may alias a or b.
static inline void msdf_v2Mix(float *r, const float *a, const float *b, double weight)
{
    float x = (float)((1.0 - weight) * (double)a[0] + (double)b[0] * weight);
    float y = (float)((1.0 - weight) * (double)a[1] + (double)b[1] * weight);
    r[0] = x;
    r[1] = y;
}

// The body of msdf_getOrtho: the unit perpendicular of v (clockwise when
// polarity is 0); for a zero v, (0, 0) when allow_zero, else (0, +-1).
// r[0] is written before v[0] is read, so r must not alias v.
static inline void msdf_v2Ortho(float *r, const float *v, int polarity, int allow_zero)
{
    double len = (double)msdf_v2Leng(v);
    if (len == 0) {
        r[0] = 0.0f;
        if (allow_zero)
            r[1] = 0.0f;
        else
            r[1] = polarity ? 1.0f : -1.0f;
        return;
    }
    if (polarity) {
        r[0] = (float)(-(double)v[1] / len);
        r[1] = (float)((double)v[0] / len);
    } else {
        r[0] = (float)((double)v[1] / len);
        r[1] = (float)(-(double)v[0] / len);
    }
}

static inline double msdf_cross(const float *a, const float *b)
{
    float ab = a[0] * b[1];
    float ba = a[1] * b[0];
    return (double)(ab - ba);
}

// Zero of either sign and NaN count as negative.
static inline int msdf_nonZeroSign(double n)
{
    return n > 0 ? 1 : -1;
}

// max(min(a, b), min(max(a, b), c)); on ties and NaN each min and max
// yields its second operand.
static inline double msdf_median(double a, double b, double c)
{
    double lo = a < b ? a : b;
    double hi = a > b ? a : b;
    double hi_c = hi < c ? hi : c;
    return lo > hi_c ? lo : hi_c;
}

#endif
