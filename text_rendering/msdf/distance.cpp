// Signed distance from an origin to one edge, the pseudo-distance beyond an
// end point and the ordering of two distances.
//
// Vectors, dot and cross products and lengths are float; parameters and
// distances double. The sign is that of cross(direction, nearest - origin):
// positive on the right of the direction of travel (y up), negative when
// the origin lies on the tangent line. *param receives the parameter of the
// nearest point, or for an end point the origin's projection onto the
// tangent there (below 0 beyond the start, above 1 beyond the end).
//
// The bodies live in distance_inline.h, where the culled field evaluation
// inlines them. The line's, the quadratic's and the cubic's stay here in
// their plain form too (the cubic's one search after another), as the
// references that the prepared forms are tested against.
#include <math.h>

#include "distance_inline.h"

// The plain form, kept as the reference: msdf_linearDistPrepared in
// distance_inline.h is a deliberate duplicate that measures both ends beside
// the parameter's division and picks one; the tests compare the two bit for
// bit.
msdf_signedDistance msdf_linearDist(const msdf_EdgeSegment *e, const float *origin, double *param)
{
    msdf_Vec2 ab, aq, eq;
    msdf_v2Sub(ab, e->p[1], e->p[0]);
    msdf_v2Sub(aq, origin, e->p[0]);
    *param = (double)(msdf_v2MulInner(aq, ab) / msdf_v2MulInner(ab, ab));

    msdf_v2Sub(eq, e->p[*param > 0.5 ? 1 : 0], origin);
    double endpoint_distance = (double)msdf_v2Leng(eq);
    if (0 < *param && *param < 1) {
        msdf_Vec2 ortho;
        msdf_v2Ortho(ortho, ab, 0, 0);
        double ortho_dist = (double)msdf_v2MulInner(ortho, aq);
        if (fabs(ortho_dist) < endpoint_distance)
            return msdf_distanceOf(ortho_dist, 0);
    }

    msdf_Vec2 unit;
    msdf_v2Norm(unit, ab);
    msdf_v2Norm(eq, eq);
    double dist = msdf_nonZeroSign(msdf_cross(aq, unit)) * endpoint_distance;
    return msdf_distanceOf(dist, (double)fabsf(msdf_v2MulInner(unit, eq)));
}

// Interior candidates at the roots of (P(t) - origin) . P'(t) = 0, signed by
// the chord, with P(t) = p[0] + 2t ab + t^2 br. The plain form, kept as the
// reference: msdf_quadraticDistPrepared in distance_inline.h is a deliberate
// duplicate that takes the roots by constant index and normalises only the
// end a tie-break needs; the tests compare the two bit for bit.
msdf_signedDistance msdf_quadraticDist(const msdf_EdgeSegment *e, const float *origin, double *param)
{
    msdf_Quadratic k;
    msdf_quadraticPrepare(&k, e);
    const float *p0 = e->p[0], *p1 = e->p[1], *p2 = e->p[2];
    const float *ab = k.ab, *br = k.br, *u = k.u;
    msdf_Vec2 qa;
    msdf_v2Sub(qa, p0, origin);

    const int no_end = -1;
    double c = (double)(k.twice_ab_ab + msdf_v2MulInner(qa, br));
    double d = (double)msdf_v2MulInner(qa, ab);
    double t[3];
    int solutions = msdf_solveCubic(t, k.lead.a, k.lead.b, c, d);

    double min_distance = msdf_signedLength(qa, msdf_cross(ab, qa));
    int nearest_end = 0;

    msdf_Vec2 w;
    msdf_v2Sub(w, p2, origin);
    double distance = msdf_signedLength(w, msdf_cross(u, w));
    if (fabs(distance) < fabs(min_distance)) {
        min_distance = distance;
        nearest_end = 1;
    }

    for (int i = 0; i < solutions; i++) {
        if (!(0 < t[i] && t[i] < 1))
            continue;
        msdf_Vec2 q;
        double tt = t[i] * t[i];
        q[0] = (float)(((double)p0[0] + (double)ab[0] * 2 * t[i]) + (double)br[0] * tt);
        q[1] = (float)(((double)p0[1] + (double)ab[1] * 2 * t[i]) + (double)br[1] * tt);
        msdf_v2Sub(q, q, origin);
        distance = msdf_signedLength(q, msdf_cross(k.chord, q));
        if (fabs(distance) <= fabs(min_distance)) {
            min_distance = distance;
            *param = t[i];
            nearest_end = no_end;
        }
    }
    if (nearest_end == 0) {
        *param = (double)(-msdf_v2MulInner(qa, ab) / k.ab_ab);
    } else if (nearest_end == 1) {
        msdf_Vec2 p1_origin;
        msdf_v2Sub(p1_origin, origin, p1);
        *param = (double)(msdf_v2MulInner(p1_origin, u) / k.u_u);
    }

    if (0 <= *param && *param <= 1)
        return msdf_distanceOf(min_distance, 0);

    msdf_Vec2 v;
    msdf_v2Norm(qa, qa);
    msdf_v2Norm(v, w);
    float cosine = *param < 0.5 ? msdf_v2MulInner(k.ab_unit, qa) : msdf_v2MulInner(k.u_unit, v);
    return msdf_distanceOf(min_distance, (double)fabsf(cosine));
}

// The curve is P(t) = p[0] + 3t ab + 3t^2 br + t^3 as; besides the end points,
// Newton steps on (P(t) - origin) . P'(t) = 0 from five evenly spaced starts.
// The plain form, kept as the reference: msdf_cubicDistPrepared in
// distance_inline.h is a deliberate duplicate that runs the searches side
// by side; the tests compare the two bit for bit.
msdf_signedDistance msdf_cubicDist(const msdf_EdgeSegment *e, const float *origin, double *param)
{
    const float *p3 = e->p[3];
    msdf_Vec2 qa, ab, br, as;
    msdf_v2Sub(qa, e->p[0], origin);
    msdf_cubicCoefficients(ab, br, as, e);

    msdf_Vec2 ep_dir;
    msdf_direction(ep_dir, e, 0);
    double min_distance = msdf_signedLength(qa, msdf_cross(ep_dir, qa));
    *param = (double)(-msdf_v2MulInner(qa, ep_dir) / msdf_v2MulInner(ep_dir, ep_dir));

    msdf_Vec2 w;
    msdf_v2Sub(w, p3, origin);
    msdf_direction(ep_dir, e, 1);
    double distance = msdf_signedLength(w, msdf_cross(ep_dir, w));
    if (fabs(distance) < fabs(min_distance)) {
        msdf_Vec2 w_end;
        min_distance = distance;
        w_end[0] = (ep_dir[0] + origin[0]) - p3[0];
        w_end[1] = (ep_dir[1] + origin[1]) - p3[1];
        *param = (double)(msdf_v2MulInner(w_end, ep_dir) / msdf_v2MulInner(ep_dir, ep_dir));
    }

    // Derivative coefficients, each product rounded to float.
    msdf_Vec2 as3, br6, ab3, as6;
    msdf_v2Scale(as3, as, 3.0f);
    msdf_v2Scale(br6, br, 6.0f);
    msdf_v2Scale(ab3, ab, 3.0f);
    msdf_v2Scale(as6, as, 6.0f);

    for (int i = 0; i <= msdf_searchStarts; i++) {
        double t = (double)i / msdf_searchStarts;
        for (int step = 0;; step++) {
            msdf_Vec2 qpt, dir;
            msdf_point(qpt, e, t);
            msdf_v2Sub(qpt, qpt, origin);
            msdf_direction(dir, e, t);
            distance = msdf_signedLength(qpt, msdf_cross(dir, qpt));
            if (fabs(distance) < fabs(min_distance)) {
                min_distance = distance;
                *param = t;
            }
            if (step == msdf_searchStarts)
                break;

            msdf_Vec2 d1, d2;
            for (int k = 0; k < 2; k++) {
                d1[k] = (float)(((double)as3[k] * t * t + (double)br6[k] * t) + (double)ab3[k]);
                d2[k] = (float)((double)as6[k] * t + (double)br6[k]);
            }
            float step_size = msdf_v2MulInner(qpt, d1)
                              / (msdf_v2MulInner(d1, d1) + msdf_v2MulInner(qpt, d2));
            t -= (double)step_size;
            if (t < 0 || t > 1)
                break;
        }
    }

    if (0 <= *param && *param <= 1)
        return msdf_distanceOf(min_distance, 0);

    msdf_Vec2 u0, u1;
    msdf_direction(u0, e, 0);
    msdf_v2Norm(u0, u0);
    msdf_direction(u1, e, 1);
    msdf_v2Norm(u1, u1);
    msdf_v2Norm(qa, qa);
    msdf_v2Norm(w, w);
    float cosine = *param < 0.5 ? msdf_v2MulInner(u0, qa) : msdf_v2MulInner(u1, w);
    return msdf_distanceOf(min_distance, (double)fabsf(cosine));
}

void msdf_distToPseudo(msdf_signedDistance *distance, const float *origin, double param,
                       const msdf_EdgeSegment *e)
{
    msdf_distToPseudoInline(distance, origin, param, e);
}

int msdf_signedCompare(msdf_signedDistance a, msdf_signedDistance b)
{
    return msdf_signedCompareInline(a, b);
}
