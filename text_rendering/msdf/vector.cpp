// Blending and perpendiculars of float vectors, evaluated in double and
// narrowed once per component; the bodies are vector.h's.
#include "vector.h"

// Weight 0 gives a and weight 1 gives b exactly; the weight is not clamped.
void msdf_mix(float *r, const float *a, const float *b, double weight)
{
    msdf_v2Mix(r, a, b, weight);
}

void msdf_getOrtho(float *r, const float *v, int polarity, int allow_zero)
{
    msdf_v2Ortho(r, v, polarity, allow_zero);
}
