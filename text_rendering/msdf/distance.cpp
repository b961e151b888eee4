// Signed distance from an origin to one edge, the pseudo-distance beyond an
// end point and the ordering of two distances.
//
// Vectors, dot and cross products and lengths are float; parameters and
// distances double. The sign is that of cross(direction, nearest - origin):
// positive on the right of the direction of travel (y up), negative when
// the origin lies on the tangent line. *param receives the parameter of the
// nearest point, or for an end point the origin's projection onto the
// tangent there (below 0 beyond the start, above 1 beyond the end).
#include <math.h>

#include "vector.h"

static const int search_starts = 4;

// |w| carrying the sign of cross, multiplied in float and widened.
static double signed_length(const float *w, double cross)
{
    return (double)((float)msdf_nonZeroSign(cross) * msdf_v2Leng(w));
}

static msdf_signedDistance signed_distance(double dist, double d)
{
    msdf_signedDistance sd;
    sd.dist = dist;
    sd.d = d;
    return sd;
}

msdf_signedDistance msdf_linearDist(const msdf_EdgeSegment *e, const float *origin, double *param)
{
    msdf_Vec2 aq, ab, eq;
    msdf_v2Sub(aq, origin, e->p[0]);
    msdf_v2Sub(ab, e->p[1], e->p[0]);
    *param = (double)(msdf_v2MulInner(aq, ab) / msdf_v2MulInner(ab, ab));

    msdf_v2Sub(eq, e->p[*param > 0.5 ? 1 : 0], origin);
    double endpoint_distance = (double)msdf_v2Leng(eq);
    if (0 < *param && *param < 1) {
        msdf_Vec2 ab_ortho;
        msdf_getOrtho(ab_ortho, ab, 0, 0);
        double ortho_dist = (double)msdf_v2MulInner(ab_ortho, aq);
        if (fabs(ortho_dist) < endpoint_distance)
            return signed_distance(ortho_dist, 0);
    }

    msdf_v2Norm(ab, ab);
    msdf_v2Norm(eq, eq);
    double dist = msdf_nonZeroSign(msdf_cross(aq, ab)) * endpoint_distance;
    return signed_distance(dist, (double)fabsf(msdf_v2MulInner(ab, eq)));
}

// The curve is P(t) = p[0] + 2t ab + t^2 br; the interior candidates are the
// roots of (P(t) - origin) . P'(t) = 0.
msdf_signedDistance msdf_quadraticDist(const msdf_EdgeSegment *e, const float *origin, double *param)
{
    const float *p0 = e->p[0], *p1 = e->p[1], *p2 = e->p[2];
    msdf_Vec2 qa, ab, br;
    msdf_v2Sub(qa, p0, origin);
    msdf_v2Sub(ab, p1, p0);
    br[0] = ((p0[0] + p2[0]) - p1[0]) - p1[0];
    br[1] = ((p0[1] + p2[1]) - p1[1]) - p1[1];

    double a = (double)msdf_v2MulInner(br, br);
    double b = (double)(3.0f * msdf_v2MulInner(ab, br));
    double c = (double)(2.0f * msdf_v2MulInner(ab, ab) + msdf_v2MulInner(qa, br));
    double d = (double)msdf_v2MulInner(qa, ab);
    double t[3];
    int solutions = msdf_solveCubic(t, a, b, c, d);

    double min_distance = signed_length(qa, msdf_cross(ab, qa));
    *param = (double)(-msdf_v2MulInner(qa, ab) / msdf_v2MulInner(ab, ab));

    msdf_Vec2 u, w;
    msdf_v2Sub(u, p2, p1);
    msdf_v2Sub(w, p2, origin);
    double distance = signed_length(w, msdf_cross(u, w));
    if (fabs(distance) < fabs(min_distance)) {
        msdf_Vec2 p1_origin;
        min_distance = distance;
        msdf_v2Sub(p1_origin, origin, p1);
        *param = (double)(msdf_v2MulInner(p1_origin, u) / msdf_v2MulInner(u, u));
    }

    // The interior sign comes from the chord, not from the tangent at t.
    msdf_Vec2 chord;
    msdf_v2Sub(chord, p2, p0);
    for (int i = 0; i < solutions; i++) {
        if (!(0 < t[i] && t[i] < 1))
            continue;
        msdf_Vec2 q;
        double tt = t[i] * t[i];
        q[0] = (float)(((double)p0[0] + (double)ab[0] * 2 * t[i]) + (double)br[0] * tt);
        q[1] = (float)(((double)p0[1] + (double)ab[1] * 2 * t[i]) + (double)br[1] * tt);
        msdf_v2Sub(q, q, origin);
        distance = signed_length(q, msdf_cross(chord, q));
        if (fabs(distance) <= fabs(min_distance)) {
            min_distance = distance;
            *param = t[i];
        }
    }

    if (0 <= *param && *param <= 1)
        return signed_distance(min_distance, 0);

    msdf_Vec2 s, v;
    msdf_v2Norm(ab, ab);
    msdf_v2Norm(qa, qa);
    msdf_v2Norm(s, u);
    msdf_v2Norm(v, w);
    float cosine = *param < 0.5 ? msdf_v2MulInner(ab, qa) : msdf_v2MulInner(s, v);
    return signed_distance(min_distance, (double)fabsf(cosine));
}

// The curve is P(t) = p[0] + 3t ab + 3t^2 br + t^3 as; besides the end points,
// Newton steps on (P(t) - origin) . P'(t) = 0 from five evenly spaced starts.
msdf_signedDistance msdf_cubicDist(const msdf_EdgeSegment *e, const float *origin, double *param)
{
    const float *p0 = e->p[0], *p1 = e->p[1], *p2 = e->p[2], *p3 = e->p[3];
    msdf_Vec2 qa, ab, br, as, p21, p32;
    msdf_v2Sub(qa, p0, origin);
    msdf_v2Sub(ab, p1, p0);
    msdf_v2Sub(p21, p2, p1);
    msdf_v2Sub(br, p21, ab);
    msdf_v2Sub(p32, p3, p2);
    msdf_v2Sub(as, p32, p21);
    msdf_v2Sub(as, as, br);

    msdf_Vec2 ep_dir;
    msdf_direction(ep_dir, e, 0);
    double min_distance = signed_length(qa, msdf_cross(ep_dir, qa));
    *param = (double)(-msdf_v2MulInner(qa, ep_dir) / msdf_v2MulInner(ep_dir, ep_dir));

    msdf_Vec2 w;
    msdf_v2Sub(w, p3, origin);
    msdf_direction(ep_dir, e, 1);
    double distance = signed_length(w, msdf_cross(ep_dir, w));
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

    for (int i = 0; i <= search_starts; i++) {
        double t = (double)i / search_starts;
        for (int step = 0;; step++) {
            msdf_Vec2 qpt, dir;
            msdf_point(qpt, e, t);
            msdf_v2Sub(qpt, qpt, origin);
            msdf_direction(dir, e, t);
            distance = signed_length(qpt, msdf_cross(dir, qpt));
            if (fabs(distance) < fabs(min_distance)) {
                min_distance = distance;
                *param = t;
            }
            if (step == search_starts)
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
        return signed_distance(min_distance, 0);

    msdf_Vec2 u0, u1;
    msdf_direction(u0, e, 0);
    msdf_v2Norm(u0, u0);
    msdf_direction(u1, e, 1);
    msdf_v2Norm(u1, u1);
    msdf_v2Norm(qa, qa);
    msdf_v2Norm(w, w);
    float cosine = *param < 0.5 ? msdf_v2MulInner(u0, qa) : msdf_v2MulInner(u1, w);
    return signed_distance(min_distance, (double)fabsf(cosine));
}

// The signed distance to the tangent line at the end the origin lies beyond;
// it replaces the distance unless that is smaller. A NaN param changes
// nothing.
void msdf_distToPseudo(msdf_signedDistance *distance, const float *origin, double param,
                       const msdf_EdgeSegment *e)
{
    msdf_Vec2 dir, end, eq;
    double pseudo_dist;
    if (param < 0) {
        msdf_direction(dir, e, 0);
        msdf_v2Norm(dir, dir);
        msdf_point(end, e, 0);
        msdf_v2Sub(eq, origin, end);
        double ts = (double)msdf_v2MulInner(eq, dir);
        if (!(ts < 0))
            return;
    } else if (param > 1) {
        msdf_direction(dir, e, 1);
        msdf_v2Norm(dir, dir);
        msdf_point(end, e, 1);
        msdf_v2Sub(eq, origin, end);
        double ts = (double)msdf_v2MulInner(eq, dir);
        if (!(ts > 0))
            return;
    } else {
        return;
    }
    pseudo_dist = msdf_cross(eq, dir);
    if (fabs(pseudo_dist) <= fabs(distance->dist)) {
        distance->dist = pseudo_dist;
        distance->d = 0;
    }
}

// Strictly nearer: smaller magnitude, or equal magnitude and smaller d.
int msdf_signedCompare(msdf_signedDistance a, msdf_signedDistance b)
{
    return fabs(a.dist) < fabs(b.dist) || (fabs(a.dist) == fabs(b.dist) && a.d < b.d);
}
