// The generator's numeric internals: float vectors, the quadratic and cubic
// equations, edge segments (points and directions at a curve parameter) and
// the signed distance from a point to an edge. The stages and the tests
// build on them; nothing outside the generator needs them.
//
// Numbers: points, vectors, dot and cross products and lengths are float;
// curve parameters, distances, coefficients and roots are double. Each float
// step rounds on its own, because tie-breaks compare results exactly.
#ifndef MSDF_NUMERICS_H
#define MSDF_NUMERICS_H

#include <stb_truetype.h>

// --- Vectors and equations ---------------------------------------------

typedef float msdf_Vec2[2];  // x, y in shape units
typedef float msdf_Vec3[3];  // red, green, blue of one texel

// r = (1 - weight) * a + b * weight, in double, narrowed once per component.
// r may alias a or b.
void msdf_mix(float *r, const float *a, const float *b, double weight);
// Unit perpendicular of v (clockwise when polarity is 0); for a zero v,
// (0, 0) when allow_zero, else (0, 1) or (0, -1). r must not alias v.
void msdf_getOrtho(float *r, const float *v, int polarity, int allow_zero);
// Real roots of a x^2 + b x + c = 0 into x[0..1]; -1 when every x solves it.
int msdf_solveQuadratic(double x[2], double a, double b, double c);
// Real roots of x^3 + a x^2 + b x + c = 0 at the front of x[0..2].
int msdf_solveCubicNormed(double x[3], double a, double b, double c);
// Its three real roots when r^2 < q^3 (q and r as Cardano's method has them).
int msdf_solveCubicThreeRoots(double x[3], double a, double q, double r, double q3);
// Real roots of a x^3 + b x^2 + c x + d = 0; -1 as for the quadratic.
int msdf_solveCubic(double x[3], double a, double b, double c, double d);

// --- Edge segments -----------------------------------------------------

typedef enum msdf_edgeColor {
    msdf_edgeColor_black = 0,
    msdf_edgeColor_red = 1,
    msdf_edgeColor_green = 2,
    msdf_edgeColor_yellow = 3,
    msdf_edgeColor_blue = 4,
    msdf_edgeColor_magenta = 5,
    msdf_edgeColor_cyan = 6,
    msdf_edgeColor_white = 7
} msdf_edgeColor;

// type: 2 line (p[0], p[1]), 3 quadratic (p[0]..p[2]), 4 cubic (p[0]..p[3]).
// color: the channels the edge takes part in, a set of msdf_edgeColor bits.
typedef struct msdf_EdgeSegment {
    int color;
    msdf_Vec2 p[4];
    int type;
} msdf_EdgeSegment;

// Point and (unnormalised) direction at a curve parameter. The dispatchers
// leave r untouched for a type other than 2, 3 or 4.
void msdf_point(float *r, const msdf_EdgeSegment *e, double param);
void msdf_direction(float *r, const msdf_EdgeSegment *e, double param);
void msdf_linearPoint(float *r, const msdf_EdgeSegment *e, double param);
void msdf_quadraticPoint(float *r, const msdf_EdgeSegment *e, double param);
void msdf_cubicPoint(float *r, const msdf_EdgeSegment *e, double param);
void msdf_linearDirection(float *r, const msdf_EdgeSegment *e, double param);
void msdf_quadraticDirection(float *r, const msdf_EdgeSegment *e, double param);
void msdf_cubicDirection(float *r, const msdf_EdgeSegment *e, double param);

// --- Distances ---------------------------------------------------------

// dist: signed distance (positive on the right of the direction of travel,
// y up). d: tie-break in [0, 1]; of equal |dist| the smaller d is nearer.
typedef struct msdf_signedDistance {
    double dist;
    double d;
} msdf_signedDistance;

// Distance from origin to an edge of the matching type; *param receives the
// curve parameter of the nearest point (or the end-point tangent projection).
msdf_signedDistance msdf_linearDist(const msdf_EdgeSegment *e, const float *origin, double *param);
msdf_signedDistance msdf_quadraticDist(const msdf_EdgeSegment *e, const float *origin, double *param);
msdf_signedDistance msdf_cubicDist(const msdf_EdgeSegment *e, const float *origin, double *param);
// Replaces an end-point distance by the distance to the end's tangent line
// when the origin lies beyond that end and the line is not farther.
void msdf_distToPseudo(msdf_signedDistance *distance, const float *origin, double param,
                       const msdf_EdgeSegment *e);
// 1 when a is strictly nearer than b.
int msdf_signedCompare(msdf_signedDistance a, msdf_signedDistance b);

#endif
