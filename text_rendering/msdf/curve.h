// Points and tangent directions of edge segments, static inline: the bodies
// of edge.cpp's operations, which wrap them, so that the distance searches
// of the field evaluation inline them where they run once per Newton step.
//
// Every blend goes through msdf_v2Mix and rounds to float on its own; the
// rounding tests of edge.cpp's operations exercise these same bodies. The
// parameter is never clamped. The dispatchers leave r as it was for a type
// other than line (2), quadratic (3) or cubic (4).
#ifndef MSDF_CURVE_H
#define MSDF_CURVE_H

#include "vector.h"

static inline void msdf_linearPointAt(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_v2Mix(r, e->p[0], e->p[1], param);
}

static inline void msdf_quadraticPointAt(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_Vec2 a, b;
    msdf_v2Mix(a, e->p[0], e->p[1], param);
    msdf_v2Mix(b, e->p[1], e->p[2], param);
    msdf_v2Mix(r, a, b, param);
}

static inline void msdf_cubicPointAt(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_Vec2 p12, a, b, c, d;
    msdf_v2Mix(p12, e->p[1], e->p[2], param);
    msdf_v2Mix(a, e->p[0], e->p[1], param);
    msdf_v2Mix(b, a, p12, param);
    msdf_v2Mix(c, e->p[2], e->p[3], param);
    msdf_v2Mix(d, p12, c, param);
    msdf_v2Mix(r, b, d, param);
}

static inline void msdf_pointAt(float *r, const msdf_EdgeSegment *e, double param)
{
    switch (e->type) {
    case STBTT_vline:
        msdf_linearPointAt(r, e, param);
        break;
    case STBTT_vcurve:
        msdf_quadraticPointAt(r, e, param);
        break;
    case STBTT_vcubic:
        msdf_cubicPointAt(r, e, param);
        break;
    }
}

// The derivative; the same for every parameter.
static inline void msdf_linearDirectionAt(float *r, const msdf_EdgeSegment *e, double param)
{
    (void)param;
    msdf_v2Sub(r, e->p[1], e->p[0]);
}

// Half the derivative.
static inline void msdf_quadraticDirectionAt(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_Vec2 a, b;
    msdf_v2Sub(a, e->p[1], e->p[0]);
    msdf_v2Sub(b, e->p[2], e->p[1]);
    msdf_v2Mix(r, a, b, param);
}

// One third of the derivative. Where it vanishes at an end (a control point
// on its end point) the chord to the other control point stands in; a cusp
// inside the curve gives the zero vector.
static inline void msdf_cubicDirectionAt(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_Vec2 a, b, c, d, v;
    msdf_v2Sub(a, e->p[1], e->p[0]);
    msdf_v2Sub(b, e->p[2], e->p[1]);
    msdf_v2Mix(c, a, b, param);
    msdf_v2Sub(a, e->p[3], e->p[2]);
    msdf_v2Mix(d, b, a, param);
    msdf_v2Mix(v, c, d, param);
    if (v[0] == 0 && v[1] == 0) {
        if (param == 0) {
            msdf_v2Sub(r, e->p[2], e->p[0]);
            return;
        }
        if (param == 1) {
            msdf_v2Sub(r, e->p[3], e->p[1]);
            return;
        }
    }
    r[0] = v[0];
    r[1] = v[1];
}

static inline void msdf_directionAt(float *r, const msdf_EdgeSegment *e, double param)
{
    switch (e->type) {
    case STBTT_vline:
        msdf_linearDirectionAt(r, e, param);
        break;
    case STBTT_vcurve:
        msdf_quadraticDirectionAt(r, e, param);
        break;
    case STBTT_vcubic:
        msdf_cubicDirectionAt(r, e, param);
        break;
    }
}

#endif
