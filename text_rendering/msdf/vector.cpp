// Blending and perpendiculars of float vectors, evaluated in double and
// narrowed once per component.
#include "vector.h"

// Weight 0 gives a and weight 1 gives b exactly; the weight is not clamped.
void msdf_mix(float *r, const float *a, const float *b, double weight)
{
    r[0] = (float)((1.0 - weight) * (double)a[0] + (double)b[0] * weight);
    r[1] = (float)((1.0 - weight) * (double)a[1] + (double)b[1] * weight);
}

// r[0] is written before v[0] is read, so r must not alias v.
void msdf_getOrtho(float *r, const float *v, int polarity, int allow_zero)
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
