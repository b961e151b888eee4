// Points and tangent directions of edge segments at a curve parameter; the
// bodies are curve.h's, which the field evaluation also inlines.
//
// Every blend goes through msdf_mix's body, so each intermediate point is a
// float vector; the parameter is never clamped. The dispatchers leave r as
// it was for a type other than line (2), quadratic (3) or cubic (4).
#include "curve.h"

void msdf_linearPoint(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_linearPointAt(r, e, param);
}

void msdf_quadraticPoint(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_quadraticPointAt(r, e, param);
}

void msdf_cubicPoint(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_cubicPointAt(r, e, param);
}

void msdf_point(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_pointAt(r, e, param);
}

void msdf_linearDirection(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_linearDirectionAt(r, e, param);
}

void msdf_quadraticDirection(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_quadraticDirectionAt(r, e, param);
}

void msdf_cubicDirection(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_cubicDirectionAt(r, e, param);
}

void msdf_direction(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_directionAt(r, e, param);
}
