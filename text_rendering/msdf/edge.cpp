// Points and tangent directions of edge segments at a curve parameter.
//
// Every blend goes through msdf_mix, so each intermediate point is a float
// vector; the parameter is never clamped. The dispatchers leave r as it was
// for a type other than line (2), quadratic (3) or cubic (4).
#include "vector.h"

enum {
    edge_line = 2,
    edge_quadratic = 3,
    edge_cubic = 4,
};

void msdf_linearPoint(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_mix(r, e->p[0], e->p[1], param);
}

void msdf_quadraticPoint(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_Vec2 a, b;
    msdf_mix(a, e->p[0], e->p[1], param);
    msdf_mix(b, e->p[1], e->p[2], param);
    msdf_mix(r, a, b, param);
}

void msdf_cubicPoint(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_Vec2 p12, a, b, c, d;
    msdf_mix(p12, e->p[1], e->p[2], param);
    msdf_mix(a, e->p[0], e->p[1], param);
    msdf_mix(b, a, p12, param);
    msdf_mix(c, e->p[2], e->p[3], param);
    msdf_mix(d, p12, c, param);
    msdf_mix(r, b, d, param);
}

void msdf_point(float *r, const msdf_EdgeSegment *e, double param)
{
    switch (e->type) {
    case edge_line:
        msdf_linearPoint(r, e, param);
        break;
    case edge_quadratic:
        msdf_quadraticPoint(r, e, param);
        break;
    case edge_cubic:
        msdf_cubicPoint(r, e, param);
        break;
    }
}

// The derivative; the same for every parameter.
void msdf_linearDirection(float *r, const msdf_EdgeSegment *e, double param)
{
    (void)param;
    msdf_v2Sub(r, e->p[1], e->p[0]);
}

// Half the derivative.
void msdf_quadraticDirection(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_Vec2 a, b;
    msdf_v2Sub(a, e->p[1], e->p[0]);
    msdf_v2Sub(b, e->p[2], e->p[1]);
    msdf_mix(r, a, b, param);
}

// One third of the derivative. Where it vanishes at an end (a control point
// on its end point) the chord to the other control point stands in; a cusp
// inside the curve gives the zero vector.
void msdf_cubicDirection(float *r, const msdf_EdgeSegment *e, double param)
{
    msdf_Vec2 a, b, c, d, v;
    msdf_v2Sub(a, e->p[1], e->p[0]);
    msdf_v2Sub(b, e->p[2], e->p[1]);
    msdf_mix(c, a, b, param);
    msdf_v2Sub(a, e->p[3], e->p[2]);
    msdf_mix(d, b, a, param);
    msdf_mix(v, c, d, param);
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

void msdf_direction(float *r, const msdf_EdgeSegment *e, double param)
{
    switch (e->type) {
    case edge_line:
        msdf_linearDirection(r, e, param);
        break;
    case edge_quadratic:
        msdf_quadraticDirection(r, e, param);
        break;
    case edge_cubic:
        msdf_cubicDirection(r, e, param);
        break;
    }
}
