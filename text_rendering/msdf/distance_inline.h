// The distance functions of distance.cpp as static inline functions, for
// the culled field evaluation, which calls them where the points and
// directions of curve.h inline too.
//
// Each computes the same operations on the same values as its counterpart
// in distance.cpp, so it returns the same bits; tests compare the two. What
// does not depend on the origin (a line's or a quadratic's constants, an
// edge's ends) is computed in a prepare step that the culled evaluation
// runs once per glyph and distance.cpp at each call. The quadratic differs
// in form from its reference: it solves for roots within 0 to 1 only, takes
// them by constant index, takes a lone root's point at once where its
// squared length shows it no farther than either end, and beyond an end
// normalises only that end for the tie-break, by the length its distance
// took. The cubic's five Newton searches run side by
// side, one step of each in turn, each keeps only its first shortest
// point, those are then taken in the order distance.cpp meets them, and
// the tangent that signs a point's distance is computed for the point
// taken alone. With SSE2 four of the searches run in vector lanes, each
// lane's operations those of its scalar search.
//
// Sections: line; quadratic; cubic (its constants, its side-by-side
// searches, listed or in SSE2 lanes, its distance); dispatch,
// pseudo-distance and ordering.
#ifndef MSDF_DISTANCE_INLINE_H
#define MSDF_DISTANCE_INLINE_H

#include <math.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "curve.h"
#include "roots.h"

enum { msdf_searchStarts = 4 };
// The cubic searches' starts, i / msdf_searchStarts, each exact.
static const double msdf_searchStart[msdf_searchStarts + 1] = {0.0, 0.25, 0.5, 0.75, 1.0};

// A length carrying the sign of cross, multiplied in float and widened.
static inline double msdf_signLength(float length, double cross)
{
    return (double)((float)msdf_nonZeroSign(cross) * length);
}

// |w| carrying the sign of cross.
static inline double msdf_signedLength(const float *w, double cross)
{
    return msdf_signLength(msdf_v2Leng(w), cross);
}

static inline msdf_signedDistance msdf_distanceOf(double dist, double d)
{
    msdf_signedDistance sd;
    sd.dist = dist;
    sd.d = d;
    return sd;
}

// --- Line --------------------------------------------------------------------

// What a line's distance function computes the same way from every
// origin: its direction, squared length, unit normal and unit direction.
typedef struct msdf_Line {
    msdf_Vec2 ab;
    float ab_ab;
    msdf_Vec2 ortho, unit;
} msdf_Line;

static inline void msdf_linePrepare(msdf_Line *k, const msdf_EdgeSegment *e)
{
    msdf_v2Sub(k->ab, e->p[1], e->p[0]);
    k->ab_ab = msdf_v2MulInner(k->ab, k->ab);
    msdf_v2Ortho(k->ortho, k->ab, 0, 0);
    msdf_v2Norm(k->unit, k->ab);
}

static inline msdf_signedDistance msdf_linearDistPrepared(const msdf_Line *k,
                                                          const msdf_EdgeSegment *e,
                                                          const float *origin, double *param)
{
    msdf_Vec2 aq, eq;
    msdf_v2Sub(aq, origin, e->p[0]);
    *param = (double)(msdf_v2MulInner(aq, k->ab) / k->ab_ab);

    // Both ends' vectors and lengths, which need not wait for the division:
    // the parameter then picks values, not the address of the end to load.
    msdf_Vec2 to_start, to_end;
    msdf_v2Sub(to_start, e->p[0], origin);
    msdf_v2Sub(to_end, e->p[1], origin);
    const float start_length = msdf_v2Leng(to_start), end_length = msdf_v2Leng(to_end);
    const int at_end = *param > 0.5;
    eq[0] = at_end ? to_end[0] : to_start[0];
    eq[1] = at_end ? to_end[1] : to_start[1];
    double endpoint_distance = (double)(at_end ? end_length : start_length);
    if (0 < *param && *param < 1) {
        double ortho_dist = (double)msdf_v2MulInner(k->ortho, aq);
        if (fabs(ortho_dist) < endpoint_distance)
            return msdf_distanceOf(ortho_dist, 0);
    }

    msdf_v2Norm(eq, eq);
    double dist = msdf_nonZeroSign(msdf_cross(aq, k->unit)) * endpoint_distance;
    return msdf_distanceOf(dist, (double)fabsf(msdf_v2MulInner(k->unit, eq)));
}

static inline msdf_signedDistance msdf_linearDistInline(const msdf_EdgeSegment *e,
                                                        const float *origin, double *param)
{
    msdf_Line k;
    msdf_linePrepare(&k, e);
    return msdf_linearDistPrepared(&k, e, origin, param);
}

// --- Quadratic ----------------------------------------------------------------

// What a quadratic's distance function computes the same way from every
// origin: P(t) = p[0] + 2t ab + t^2 br, the leading coefficients of the
// cubic in t, the vectors and squared lengths its candidates divide by,
// the unit end tangents, and p[0], 2 ab and br widened (exactly) as an
// interior point's sums take them.
typedef struct msdf_Quadratic {
    msdf_Vec2 ab, br;
    msdf_Vec2 u;      // p[2] - p[1]
    msdf_Vec2 chord;  // p[2] - p[0]
    msdf_CubicLead lead;  // from the t^3 and t^2 coefficients
    float ab_ab, twice_ab_ab, u_u;
    msdf_Vec2 ab_unit, u_unit;
    double start_wide[2], twice_ab_wide[2], br_wide[2];
} msdf_Quadratic;

static inline void msdf_quadraticPrepare(msdf_Quadratic *k, const msdf_EdgeSegment *e)
{
    const float *p0 = e->p[0], *p1 = e->p[1], *p2 = e->p[2];
    msdf_v2Sub(k->ab, p1, p0);
    k->br[0] = ((p0[0] + p2[0]) - p1[0]) - p1[0];
    k->br[1] = ((p0[1] + p2[1]) - p1[1]) - p1[1];
    msdf_cubicLeadPrepare(&k->lead, (double)msdf_v2MulInner(k->br, k->br),
                          (double)(3.0f * msdf_v2MulInner(k->ab, k->br)));
    k->ab_ab = msdf_v2MulInner(k->ab, k->ab);
    k->twice_ab_ab = 2.0f * k->ab_ab;
    msdf_v2Sub(k->u, p2, p1);
    k->u_u = msdf_v2MulInner(k->u, k->u);
    msdf_v2Sub(k->chord, p2, p0);
    msdf_v2Norm(k->ab_unit, k->ab);
    msdf_v2Norm(k->u_unit, k->u);
    for (int axis = 0; axis < 2; axis++) {
        k->start_wide[axis] = (double)p0[axis];
        k->twice_ab_wide[axis] = (double)k->ab[axis] * 2;
        k->br_wide[axis] = (double)k->br[axis];
    }
}

// P(t) - origin, the point narrowed to float before the difference.
static inline void msdf_quadraticPointFrom(float *q, const msdf_Quadratic *k, double t,
                                           const float *origin)
{
    double tt = t * t;
    for (int axis = 0; axis < 2; axis++)
        q[axis] = (float)((k->start_wide[axis] + k->twice_ab_wide[axis] * t) +
                          k->br_wide[axis] * tt);
    msdf_v2Sub(q, q, origin);
}

// Where P(t) narrowed to float is certain from a t within error of the
// exact root, both strictly within 0 to 1: the double sums of the two
// differ by less than the slope's bound on 0 to 1, |2 ab| + 2 |br|, times
// the error, plus both sums' roundings (under 2^-50 of |p[0]| + |2 ab| +
// |br|, allowed 2^-48). The float is monotonic in the value, so where both
// ends of that reach around the sums narrow to the same float bits, those
// are the exact root's. 1 and P(t) - origin in q there, else 0.
static inline int msdf_quadraticPointCertain(float *q, const msdf_Quadratic *k, double t,
                                             double error, const float *origin)
{
    const double rounding = 0x1p-48;
    double tt = t * t;
#ifdef __SSE2__
    // Both axes in the two lanes, each lane the scalar operations.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
    __m128d start = _mm_loadu_pd(k->start_wide), twice_ab = _mm_loadu_pd(k->twice_ab_wide),
            br = _mm_loadu_pd(k->br_wide);
    __m128d sums = _mm_add_pd(_mm_add_pd(start, _mm_mul_pd(twice_ab, _mm_set1_pd(t))),
                              _mm_mul_pd(br, _mm_set1_pd(tt)));
    __m128d abs_twice_ab = _mm_and_pd(twice_ab, magnitude), abs_br = _mm_and_pd(br, magnitude);
    __m128d slope = _mm_add_pd(abs_twice_ab, _mm_mul_pd(_mm_set1_pd(2.0), abs_br));
    __m128d size = _mm_add_pd(_mm_add_pd(_mm_and_pd(start, magnitude), abs_twice_ab), abs_br);
    __m128d reach = _mm_add_pd(_mm_mul_pd(slope, _mm_set1_pd(error)),
                               _mm_mul_pd(size, _mm_set1_pd(rounding)));
    __m128 low = _mm_cvtpd_ps(_mm_sub_pd(sums, reach));
    __m128 high = _mm_cvtpd_ps(_mm_add_pd(sums, reach));
    // Both lanes' bits, and the zeros above them.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high))) !=
        0xFFFF)
        return 0;
    q[0] = _mm_cvtss_f32(low) - origin[0];
    q[1] = _mm_cvtss_f32(_mm_shuffle_ps(low, low, 1)) - origin[1];
#else
    for (int axis = 0; axis < 2; axis++) {
        double start = k->start_wide[axis], twice_ab = k->twice_ab_wide[axis],
               br = k->br_wide[axis];
        double sum = (start + twice_ab * t) + br * tt;
        double slope = fabs(twice_ab) + 2.0 * fabs(br);
        double size = (fabs(start) + fabs(twice_ab)) + fabs(br);
        double reach = slope * error + size * rounding;
        float low = (float)(sum - reach), high = (float)(sum + reach);
        uint32_t low_bits, high_bits;
        memcpy(&low_bits, &low, sizeof low_bits);
        memcpy(&high_bits, &high, sizeof high_bits);
        if (low_bits != high_bits)
            return 0;
        q[axis] = low - origin[axis];
    }
#endif
    return 1;
}

// Interior candidates at the roots of (P(t) - origin) . P'(t) = 0, signed
// by the chord; k holds what does not depend on the origin. With for_field
// (a constant where it is inlined) the roots may each lie within error of
// the exact ones, and wherever a root's side of 0 and 1 or its point is
// then in doubt the reference function answers instead.
static inline msdf_signedDistance msdf_quadraticDistBody(const msdf_Quadratic *k,
                                                         const msdf_EdgeSegment *e,
                                                         const float *origin, double *param,
                                                         int for_field)
{
    const float *p0 = e->p[0], *p1 = e->p[1], *p2 = e->p[2];
    const float *ab = k->ab, *br = k->br, *u = k->u;
    msdf_Vec2 qa, w;
    msdf_v2Sub(qa, p0, origin);

    const int no_end = -1;
    // Unstarted, one add less before the solve's first division: only a -0
    // sum would differ, and twice_ab_ab, never -0, plus either zero is the
    // same.
    double c = (double)(k->twice_ab_ab + msdf_v2MulInnerUnstarted(qa, br));
    float qa_ab = msdf_v2MulInner(qa, ab);
    double d = (double)qa_ab;
    double t[3], error = 0;
    int solutions = for_field ? msdf_solveCubicLeadEstimated(t, &k->lead, c, d, &error)
                              : msdf_solveCubicLeadWithinUnit(t, &k->lead, c, d);

    msdf_v2Sub(w, p2, origin);
    // A lone root within 0 to 1 is where the distance has its minimum, so
    // its point is nearly always nearer than both ends: where its squared
    // length is no more than each end's, so is its length (the square root
    // is monotonic), and the loop below would take it. The ends' lengths
    // and signs are then not needed.
    if (solutions == 1 && 0 < t[0] - error && t[0] + error < 1) {
        msdf_Vec2 q;
        if (!for_field)
            msdf_quadraticPointFrom(q, k, t[0], origin);
        else if (!msdf_quadraticPointCertain(q, k, t[0], error, origin))
            return msdf_quadraticDist(e, origin, param);
        float q_q = msdf_v2MulInnerUnstarted(q, q);
        if (q_q <= msdf_v2MulInnerUnstarted(qa, qa) && q_q <= msdf_v2MulInnerUnstarted(w, w)) {
            *param = t[0];
            return msdf_distanceOf(msdf_signLength(sqrtf(q_q), msdf_cross(k->chord, q)), 0);
        }
    }

    // The ends' distances after the solve, so that fewer values are kept
    // across its calls (ahead of it they measured slower for the field too).
    float start_length = msdf_v2Leng(qa), end_length = msdf_v2Leng(w);
    double min_distance = msdf_signLength(start_length, msdf_cross(ab, qa));
    double distance = msdf_signLength(end_length, msdf_cross(u, w));

    // The parameter of an end is computed only if that end is the nearest
    // point found.
    int nearest_end = 0;
    if (fabs(distance) < fabs(min_distance)) {
        min_distance = distance;
        nearest_end = 1;
    }

    // The roots taken by constant index, so that the solve's can stay in
    // registers.
#pragma GCC unroll 3
    for (int i = 0; i < 3; i++) {
        if (i >= solutions)
            continue;
        if (!(0 < t[i] - error && t[i] + error < 1)) {
            if (for_field && !(t[i] + error <= 0 || t[i] - error >= 1))
                return msdf_quadraticDist(e, origin, param);  // in doubt
            continue;
        }
        msdf_Vec2 q;
        if (!for_field)
            msdf_quadraticPointFrom(q, k, t[i], origin);
        else if (!msdf_quadraticPointCertain(q, k, t[i], error, origin))
            return msdf_quadraticDist(e, origin, param);
        distance = msdf_signedLength(q, msdf_cross(k->chord, q));
        if (fabs(distance) <= fabs(min_distance)) {
            min_distance = distance;
            *param = t[i];
            nearest_end = no_end;
        }
    }
    if (nearest_end == 0) {
        *param = (double)(-qa_ab / k->ab_ab);
    } else if (nearest_end == 1) {
        msdf_Vec2 p1_origin;
        msdf_v2Sub(p1_origin, origin, p1);
        *param = (double)(msdf_v2MulInner(p1_origin, u) / k->u_u);
    }

    if (0 <= *param && *param <= 1)
        return msdf_distanceOf(min_distance, 0);

    // Only the end the parameter lies beyond is normalised, by the length
    // its distance took.
    msdf_Vec2 unit;
    float cosine;
    if (*param < 0.5) {
        msdf_v2NormOfLength(unit, qa, start_length);
        cosine = msdf_v2MulInner(k->ab_unit, unit);
    } else {
        msdf_v2NormOfLength(unit, w, end_length);
        cosine = msdf_v2MulInner(k->u_unit, unit);
    }
    return msdf_distanceOf(min_distance, (double)fabsf(cosine));
}

// The reference's distance and parameter, bit for bit.
static inline msdf_signedDistance msdf_quadraticDistPrepared(const msdf_Quadratic *k,
                                                             const msdf_EdgeSegment *e,
                                                             const float *origin, double *param)
{
    return msdf_quadraticDistBody(k, e, origin, param, 0);
}

// The reference's distance, bit for bit, and its parameter where the
// nearest point is an end; where it is a root, a parameter strictly within
// 0 to 1 as the reference's is, and near it. A field takes no more from
// the parameter than which side of 0 and 1 it lies on, so the culled
// evaluation measures with this: Cardano's roots that may count come from
// the fine estimate in place of pow, and the reference function answers
// (for 0.35% of the measurements at 32 px, 0.14% at 128 px) where a root's
// side of 0 and 1 or its point is in doubt.
static inline msdf_signedDistance msdf_quadraticDistForField(const msdf_Quadratic *k,
                                                             const msdf_EdgeSegment *e,
                                                             const float *origin, double *param)
{
    return msdf_quadraticDistBody(k, e, origin, param, 1);
}

static inline msdf_signedDistance msdf_quadraticDistInline(const msdf_EdgeSegment *e,
                                                           const float *origin, double *param)
{
    msdf_Quadratic k;
    msdf_quadraticPrepare(&k, e);
    return msdf_quadraticDistPrepared(&k, e, origin, param);
}

// --- Cubic --------------------------------------------------------------------

// Two coordinates in one vector: each lane runs the scalar blend's
// operations in its order, so the same bits come out in half the
// instructions.
typedef double msdf_Pair __attribute__((vector_size(2 * sizeof(double))));
typedef float msdf_FloatPair __attribute__((vector_size(2 * sizeof(float))));

static inline msdf_Pair msdf_pairOf(const float *v)
{
    msdf_Pair r = {(double)v[0], (double)v[1]};
    return r;
}


// What a cubic's distance function computes the same way from every
// origin: the derivative coefficients of its Newton steps, the end
// tangents, and each search's start point and first step coefficients.
typedef struct msdf_Cubic {
    msdf_Vec2 as3, br6, ab3, as6;
    msdf_Vec2 end_dir[2];   // direction at 0 and at 1
    float end_dir2[2];      // their squared lengths
    msdf_Vec2 end_unit[2];  // and the unit vectors along them
    msdf_Vec2 start[msdf_searchStarts + 1];     // the point at i / 4
    msdf_Vec2 start_d1[msdf_searchStarts + 1];  // first step coefficients there
    msdf_Vec2 start_d2[msdf_searchStarts + 1];
    float start_d1d1[msdf_searchStarts + 1];
    // The control points and the step coefficients widened, as the
    // searches' blends and steps read them.
    msdf_Pair control[4];
    msdf_Pair as3_pair, br6_pair, ab3_pair, as6_pair;
} msdf_Cubic;

// P(t) = p[0] + 3t ab + 3t^2 br + t^3 as: ab = p1 - p0, br = (p2 - p1) - ab,
// as = ((p3 - p2) - (p2 - p1)) - br, each in float in this order.
static inline void msdf_cubicCoefficients(float *ab, float *br, float *as, const msdf_EdgeSegment *e)
{
    const float *p0 = e->p[0], *p1 = e->p[1], *p2 = e->p[2], *p3 = e->p[3];
    msdf_Vec2 p21, p32;
    msdf_v2Sub(ab, p1, p0);
    msdf_v2Sub(p21, p2, p1);
    msdf_v2Sub(br, p21, ab);
    msdf_v2Sub(p32, p3, p2);
    msdf_v2Sub(as, p32, p21);
    msdf_v2Sub(as, as, br);
}

static inline void msdf_cubicPrepare(msdf_Cubic *k, const msdf_EdgeSegment *e)
{
    msdf_Vec2 ab, br, as;
    msdf_cubicCoefficients(ab, br, as, e);
    msdf_v2Scale(k->as3, as, 3.0f);
    msdf_v2Scale(k->br6, br, 6.0f);
    msdf_v2Scale(k->ab3, ab, 3.0f);
    msdf_v2Scale(k->as6, as, 6.0f);
    for (int end = 0; end < 2; end++) {
        msdf_cubicDirectionAt(k->end_dir[end], e, end);
        k->end_dir2[end] = msdf_v2MulInner(k->end_dir[end], k->end_dir[end]);
        msdf_v2Norm(k->end_unit[end], k->end_dir[end]);
    }
    for (int i = 0; i <= msdf_searchStarts; i++) {
        double t = (double)i / msdf_searchStarts;
        msdf_cubicPointAt(k->start[i], e, t);
        for (int c = 0; c < 2; c++) {
            k->start_d1[i][c] = (float)(((double)k->as3[c] * t * t + (double)k->br6[c] * t) +
                                        (double)k->ab3[c]);
            k->start_d2[i][c] = (float)((double)k->as6[c] * t + (double)k->br6[c]);
        }
        k->start_d1d1[i] = msdf_v2MulInner(k->start_d1[i], k->start_d1[i]);
    }
    for (int i = 0; i < 4; i++)
        k->control[i] = msdf_pairOf(e->p[i]);
    k->as3_pair = msdf_pairOf(k->as3);
    k->br6_pair = msdf_pairOf(k->br6);
    k->ab3_pair = msdf_pairOf(k->ab3);
    k->as6_pair = msdf_pairOf(k->as6);
}

// What the distance function takes from each of the cubic's Newton
// searches: the first of its points, in the order measured, whose float
// length is the smallest (+infinity while none is): its parameter, its
// vector from the origin and that length. The function scans every point
// of every search in turn for a strictly shorter one, which finds the
// first shortest point of the first search holding one; so it needs no
// other point.
typedef struct msdf_CubicSearches {
    double t[msdf_searchStarts + 1];
    msdf_Vec2 q[msdf_searchStarts + 1];
    float length[msdf_searchStarts + 1];
} msdf_CubicSearches;

// Search i's point at ti, q its vector from the origin: kept when it is
// shorter than every earlier point of the search.
static inline void msdf_cubicRecord(msdf_CubicSearches *s, int i, double ti, const float *q)
{
    float length = msdf_v2Leng(q);
    if (length < s->length[i]) {
        s->length[i] = length;
        s->t[i] = ti;
        s->q[i][0] = q[0];
        s->q[i][1] = q[1];
    }
}

// As msdf_cubicRecord, then the Newton step from ti.
static inline double msdf_cubicStep(msdf_CubicSearches *s, int i, double ti, const float *point,
                                    const float *d1, const float *d2, float d1d1,
                                    const float *origin)
{
    msdf_Vec2 q;
    msdf_v2Sub(q, point, origin);
    msdf_cubicRecord(s, i, ti, q);
    float step_size = msdf_v2MulInner(q, d1) / (d1d1 + msdf_v2MulInner(q, d2));
    return ti - (double)step_size;
}

// A search goes on while its parameter is within 0 to 1; NaN is.
static inline int msdf_cubicInRange(double t)
{
    return !(t < 0 || t > 1);
}

// msdf_v2Mix's sum in each lane, before its narrowing.
static inline msdf_Pair msdf_pairMixSum(msdf_Pair a, msdf_Pair b, msdf_Pair w, msdf_Pair w1)
{
    return w1 * a + b * w;
}

// msdf_v2Mix, its result rounded to float in each lane and widened back
// (the SSE2 pair of conversions does without the generic form's clearing
// of the unused lanes).
static inline msdf_Pair msdf_pairMix(msdf_Pair a, msdf_Pair b, msdf_Pair w, msdf_Pair w1)
{
    msdf_Pair mixed = msdf_pairMixSum(a, b, w, w1);
#ifdef __SSE2__
    return _mm_cvtps_pd(_mm_cvtpd_ps(mixed));
#else
    return __builtin_convertvector(__builtin_convertvector(mixed, msdf_FloatPair), msdf_Pair);
#endif
}

// msdf_cubicPointAt's blends on pairs, weights w and w1 = 1 - w: the two
// coordinates of one point, or one coordinate of two points. The last
// blend's sum is left to the caller's narrowing to float, which rounds it
// as msdf_pairMix would and saves the widening back.
static inline msdf_Pair msdf_cubicBlendPaired(const msdf_Pair p[4], msdf_Pair w, msdf_Pair w1)
{
    msdf_Pair p12 = msdf_pairMix(p[1], p[2], w, w1);
    msdf_Pair a = msdf_pairMix(p[0], p[1], w, w1);
    msdf_Pair b = msdf_pairMix(a, p12, w, w1);
    msdf_Pair c = msdf_pairMix(p[2], p[3], w, w1);
    msdf_Pair d = msdf_pairMix(p12, c, w, w1);
    return msdf_pairMixSum(b, d, w, w1);
}

// The widened control points and step coefficients, copied into locals
// the stores into the searches cannot touch, so their loads leave the
// loops.
typedef struct msdf_CubicPairs {
    msdf_Pair control[4];
    msdf_Pair as3, br6, ab3, as6;
} msdf_CubicPairs;

static inline msdf_CubicPairs msdf_cubicPairs(const msdf_Cubic *k)
{
    msdf_CubicPairs c = {{k->control[0], k->control[1], k->control[2], k->control[3]},
                         k->as3_pair, k->br6_pair, k->ab3_pair, k->as6_pair};
    return c;
}

// msdf_cubicPointAt from the control points as pairs.
static inline void msdf_cubicPointPaired(float *r, const msdf_Pair p[4], double param)
{
    const msdf_Pair w = {param, param};
    const double one_less = 1.0 - param;
    const msdf_Pair w1 = {one_less, one_less};
    msdf_Pair point = msdf_cubicBlendPaired(p, w, w1);
    r[0] = (float)point[0];
    r[1] = (float)point[1];
}

// Search i's first step, from its start, whose values k holds.
static inline double msdf_cubicFirstStep(msdf_CubicSearches *s, const msdf_Cubic *k, int i,
                                         const float *origin)
{
    s->length[i] = INFINITY;
    return msdf_cubicStep(s, i, msdf_searchStart[i], k->start[i], k->start_d1[i], k->start_d2[i],
                          k->start_d1d1[i], origin);
}

// Search i's step from ti: the point and the derivative coefficients there.
static inline double msdf_cubicNextStep(msdf_CubicSearches *s, const msdf_CubicPairs *c, int i,
                                        double ti, const float *origin)
{
    msdf_Vec2 point;
    msdf_cubicPointPaired(point, c->control, ti);
    const msdf_Pair tv = {ti, ti};
    msdf_FloatPair d1v =
        __builtin_convertvector((c->as3 * tv * tv + c->br6 * tv) + c->ab3, msdf_FloatPair);
    msdf_FloatPair d2v = __builtin_convertvector(c->as6 * tv + c->br6, msdf_FloatPair);
    msdf_Vec2 d1 = {d1v[0], d1v[1]}, d2 = {d2v[0], d2v[1]};
    return msdf_cubicStep(s, i, ti, point, d1, d2, msdf_v2MulInner(d1, d1), origin);
}

// The last point of a search is measured, not stepped from.
static inline void msdf_cubicLastPoint(msdf_CubicSearches *s, const msdf_CubicPairs *c, int i,
                                       double ti, const float *origin)
{
    msdf_Vec2 point, q;
    msdf_cubicPointPaired(point, c->control, ti);
    msdf_v2Sub(q, point, origin);
    msdf_cubicRecord(s, i, ti, q);
}

// The five searches advance one step each in turn: they are independent of
// one another, and each runs the steps distance.cpp's loop runs. A point's
// candidate distance is its length with the sign of the tangent's cross
// product; only the length decides whether it is taken, so the tangent is
// left to the point taken. This form keeps a list of the searches still
// going; the SSE2 form below runs them in vector lanes instead.
static inline void msdf_cubicSearchListed(msdf_CubicSearches *s, const msdf_Cubic *k,
                                          const float *origin)
{
    const msdf_CubicPairs c = msdf_cubicPairs(k);
    // The searches still within 0 to 1, in any order: they do not meet.
    double t[msdf_searchStarts + 1];
    int live[msdf_searchStarts + 1];
    int live_count = 0;
    for (int i = 0; i <= msdf_searchStarts; i++) {
        t[i] = msdf_cubicFirstStep(s, k, i, origin);
        if (msdf_cubicInRange(t[i]))
            live[live_count++] = i;
    }
    for (int step = 1; step < msdf_searchStarts; step++) {
        int still = 0;
        for (int j = 0; j < live_count; j++) {
            int i = live[j];
            t[i] = msdf_cubicNextStep(s, &c, i, t[i], origin);
            if (msdf_cubicInRange(t[i]))
                live[still++] = i;
        }
        live_count = still;
    }
    for (int j = 0; j < live_count; j++)
        msdf_cubicLastPoint(s, &c, live[j], t[live[j]], origin);
}

#ifdef __SSE2__
// Searches 0 to 3 in the lanes of SSE vectors, the last beside them on its
// own. A float lane runs the scalar operations of its search in their order
// (divps and sqrtps round each lane as divss and sqrtss do); the doubles
// hold one coordinate of two searches, so each blend and polynomial is the
// scalar one too. A search that has left 0 to 1 keeps its lane, masked
// out of every record.
enum { msdf_searchLanes = 4 };

// Float x and y of the four lane searches.
typedef struct msdf_LaneVec2 {
    __m128 x, y;
} msdf_LaneVec2;

// k's pairs split by coordinate, each value in both lanes.
typedef struct msdf_CubicLaneConstants {
    msdf_Pair control[2][4];  // [coordinate][control point]
    msdf_Pair as3[2], br6[2], ab3[2], as6[2];
} msdf_CubicLaneConstants;

// The lane searches' state: parameters and whether each goes on (all ones)
// as doubles for searches 0, 1 and 2, 3; the shortest point so far.
typedef struct msdf_CubicLanes {
    __m128d t[2], live[2];
    __m128d best_t[2];
    __m128 length;
    msdf_LaneVec2 q;
} msdf_CubicLanes;

// v's x in both lanes of *x, its y in both of *y.
static inline void msdf_pairSplit(msdf_Pair *x, msdf_Pair *y, msdf_Pair v)
{
    *x = _mm_unpacklo_pd(v, v);
    *y = _mm_unpackhi_pd(v, v);
}

static inline msdf_CubicLaneConstants msdf_cubicLaneConstants(const msdf_CubicPairs *c)
{
    msdf_CubicLaneConstants l;
    for (int i = 0; i < 4; i++)
        msdf_pairSplit(&l.control[0][i], &l.control[1][i], c->control[i]);
    msdf_pairSplit(&l.as3[0], &l.as3[1], c->as3);
    msdf_pairSplit(&l.br6[0], &l.br6[1], c->br6);
    msdf_pairSplit(&l.ab3[0], &l.ab3[1], c->ab3);
    msdf_pairSplit(&l.as6[0], &l.as6[1], c->as6);
    return l;
}

// The lane searches' values of one quantity that k holds per search, as
// x and y vectors.
static inline msdf_LaneVec2 msdf_laneVec2Of(const msdf_Vec2 *v)
{
    __m128 lo = _mm_loadu_ps(v[0]), hi = _mm_loadu_ps(v[2]);
    msdf_LaneVec2 r = {_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)),
                       _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))};
    return r;
}

// Four floats from two pairs of doubles.
static inline __m128 msdf_lanesNarrow(msdf_Pair lo, msdf_Pair hi)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// msdf_v2MulInner in each lane, without its start at +0: that only turns
// a -0 sum into +0, which no use here shows. A square is never -0; a
// numerator of either zero gives a step of either zero, or NaN over a
// zero, and t - (+-0) = t (t is never -0); the denominator adds its term
// to d1 . d1, itself +0 or more.
static inline __m128 msdf_lanesInner(msdf_LaneVec2 a, msdf_LaneVec2 b)
{
    return _mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y));
}

static inline __m128 msdf_lanesSelect(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

static inline __m128d msdf_lanesSelectPd(__m128d mask, __m128d a, __m128d b)
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// One coordinate of the four lane searches' points: p that coordinate of
// the control points, t the parameters.
static inline __m128 msdf_cubicLanesCoordinate(const msdf_Pair p[4], const __m128d t[2])
{
    const msdf_Pair one = {1.0, 1.0};
    return msdf_lanesNarrow(msdf_cubicBlendPaired(p, t[0], one - t[0]),
                            msdf_cubicBlendPaired(p, t[1], one - t[1]));
}

static inline msdf_LaneVec2 msdf_cubicLanesPoint(const msdf_CubicLaneConstants *l,
                                                 const msdf_CubicLanes *s)
{
    msdf_LaneVec2 r = {msdf_cubicLanesCoordinate(l->control[0], s->t),
                       msdf_cubicLanesCoordinate(l->control[1], s->t)};
    return r;
}

// One coordinate of the first and of the second derivative coefficients.
static inline __m128 msdf_cubicLanesFirst(msdf_Pair as3, msdf_Pair br6, msdf_Pair ab3,
                                          const __m128d t[2])
{
    return msdf_lanesNarrow((as3 * t[0] * t[0] + br6 * t[0]) + ab3,
                            (as3 * t[1] * t[1] + br6 * t[1]) + ab3);
}

static inline __m128 msdf_cubicLanesSecond(msdf_Pair as6, msdf_Pair br6, const __m128d t[2])
{
    return msdf_lanesNarrow(as6 * t[0] + br6, as6 * t[1] + br6);
}

static inline void msdf_cubicLanesDerivatives(msdf_LaneVec2 *d1, msdf_LaneVec2 *d2,
                                              const msdf_CubicLaneConstants *l,
                                              const msdf_CubicLanes *s)
{
    d1->x = msdf_cubicLanesFirst(l->as3[0], l->br6[0], l->ab3[0], s->t);
    d1->y = msdf_cubicLanesFirst(l->as3[1], l->br6[1], l->ab3[1], s->t);
    d2->x = msdf_cubicLanesSecond(l->as6[0], l->br6[0], s->t);
    d2->y = msdf_cubicLanesSecond(l->as6[1], l->br6[1], s->t);
}

// The live masks of the double lanes as float lanes.
static inline __m128 msdf_cubicLanesLive(const msdf_CubicLanes *s)
{
    return _mm_shuffle_ps(_mm_castpd_ps(s->live[0]), _mm_castpd_ps(s->live[1]),
                          _MM_SHUFFLE(2, 0, 2, 0));
}

// msdf_cubicRecord in each live lane, q its vector from the origin.
static inline void msdf_cubicLanesRecord(msdf_CubicLanes *s, msdf_LaneVec2 q)
{
    __m128 length = _mm_sqrt_ps(msdf_lanesInner(q, q));
    __m128 shorter = _mm_and_ps(msdf_cubicLanesLive(s), _mm_cmplt_ps(length, s->length));
    s->length = msdf_lanesSelect(shorter, length, s->length);
    s->q.x = msdf_lanesSelect(shorter, q.x, s->q.x);
    s->q.y = msdf_lanesSelect(shorter, q.y, s->q.y);
    __m128d shorter_lo = _mm_castps_pd(_mm_unpacklo_ps(shorter, shorter));
    __m128d shorter_hi = _mm_castps_pd(_mm_unpackhi_ps(shorter, shorter));
    s->best_t[0] = msdf_lanesSelectPd(shorter_lo, s->t[0], s->best_t[0]);
    s->best_t[1] = msdf_lanesSelectPd(shorter_hi, s->t[1], s->best_t[1]);
}

static inline msdf_LaneVec2 msdf_lanesSub(msdf_LaneVec2 a, msdf_LaneVec2 b)
{
    msdf_LaneVec2 r = {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y)};
    return r;
}

// Two lane searches' parameters less their steps; one leaving 0 to 1
// stops for good. Its parameter still steps on, unmasked, so that no
// select waits on the compare in every step's critical path.
static inline void msdf_cubicLanesAdvance(__m128d *t, __m128d *live, __m128d step_size)
{
    __m128d next = _mm_sub_pd(*t, step_size);
    __m128d out =
        _mm_or_pd(_mm_cmplt_pd(next, _mm_setzero_pd()), _mm_cmpgt_pd(next, _mm_set1_pd(1.0)));
    *live = _mm_andnot_pd(out, *live);
    *t = next;
}

// msdf_cubicStep in each lane.
static inline void msdf_cubicLanesStep(msdf_CubicLanes *s, msdf_LaneVec2 point, msdf_LaneVec2 d1,
                                       msdf_LaneVec2 d2, __m128 d1d1, msdf_LaneVec2 origin)
{
    msdf_LaneVec2 q = msdf_lanesSub(point, origin);
    msdf_cubicLanesRecord(s, q);
    __m128 step_size =
        _mm_div_ps(msdf_lanesInner(q, d1), _mm_add_ps(d1d1, msdf_lanesInner(q, d2)));
    msdf_cubicLanesAdvance(&s->t[0], &s->live[0], _mm_cvtps_pd(step_size));
    msdf_cubicLanesAdvance(&s->t[1], &s->live[1],
                           _mm_cvtps_pd(_mm_movehl_ps(step_size, step_size)));
}

static inline int msdf_cubicLanesGoOn(const msdf_CubicLanes *s)
{
    return _mm_movemask_pd(_mm_or_pd(s->live[0], s->live[1])) != 0;
}

// The lane searches into s's first four entries.
static inline void msdf_cubicLanesStore(msdf_CubicSearches *s, const msdf_CubicLanes *l)
{
    _mm_storeu_ps(s->length, l->length);
    _mm_storeu_pd(s->t, l->best_t[0]);
    _mm_storeu_pd(s->t + 2, l->best_t[1]);
    _mm_storeu_ps(s->q[0], _mm_unpacklo_ps(l->q.x, l->q.y));
    _mm_storeu_ps(s->q[2], _mm_unpackhi_ps(l->q.x, l->q.y));
}

static inline void msdf_cubicSearchLanes(msdf_CubicSearches *s, const msdf_Cubic *k,
                                         const float *origin)
{
    const int alone = msdf_searchLanes;
    const msdf_CubicPairs c = msdf_cubicPairs(k);
    const msdf_CubicLaneConstants l = msdf_cubicLaneConstants(&c);
    const msdf_LaneVec2 o = {_mm_set1_ps(origin[0]), _mm_set1_ps(origin[1])};
    msdf_CubicLanes lanes;
    lanes.t[0] = _mm_loadu_pd(msdf_searchStart);
    lanes.t[1] = _mm_loadu_pd(msdf_searchStart + 2);
    lanes.live[0] = lanes.live[1] = _mm_castsi128_pd(_mm_set1_epi32(-1));
    lanes.best_t[0] = lanes.best_t[1] = _mm_setzero_pd();
    lanes.length = _mm_set1_ps(INFINITY);
    lanes.q.x = lanes.q.y = _mm_setzero_ps();

    msdf_cubicLanesStep(&lanes, msdf_laneVec2Of(k->start), msdf_laneVec2Of(k->start_d1),
                        msdf_laneVec2Of(k->start_d2), _mm_loadu_ps(k->start_d1d1), o);
    double t_alone = msdf_cubicFirstStep(s, k, alone, origin);
    int alone_live = msdf_cubicInRange(t_alone);
    // In a FreeSans glyph set a quarter of the calls have every lane
    // stopped after the first step, a third of those with the fifth
    // search still going: the lanes and it each wait on their own test.
    int lanes_live = msdf_cubicLanesGoOn(&lanes);
    for (int step = 1; step < msdf_searchStarts && (alone_live || lanes_live); step++) {
        if (lanes_live) {
            msdf_LaneVec2 point = msdf_cubicLanesPoint(&l, &lanes), d1, d2;
            msdf_cubicLanesDerivatives(&d1, &d2, &l, &lanes);
            msdf_cubicLanesStep(&lanes, point, d1, d2, msdf_lanesInner(d1, d1), o);
            lanes_live = msdf_cubicLanesGoOn(&lanes);
        }
        if (alone_live) {
            t_alone = msdf_cubicNextStep(s, &c, alone, t_alone, origin);
            alone_live = msdf_cubicInRange(t_alone);
        }
    }
    // A search still going took every step; its last point is measured.
    if (lanes_live)
        msdf_cubicLanesRecord(&lanes, msdf_lanesSub(msdf_cubicLanesPoint(&l, &lanes), o));
    if (alone_live)
        msdf_cubicLastPoint(s, &c, alone, t_alone, origin);
    msdf_cubicLanesStore(s, &lanes);
}
#endif

static inline void msdf_cubicSearch(msdf_CubicSearches *s, const msdf_Cubic *k,
                                    const float *origin)
{
#ifdef __SSE2__
    msdf_cubicSearchLanes(s, k, origin);
#else
    msdf_cubicSearchListed(s, k, origin);
#endif
}

// The first search holding the shortest length. Scanning the searches in
// order for one strictly shorter than the end points' distance ends on it
// if any is shorter: no length is NaN, a NaN point never being recorded.
static inline int msdf_cubicFirstShortest(const msdf_CubicSearches *s)
{
    int first = 0;
    for (int i = 1; i <= msdf_searchStarts; i++)
        first = s->length[i] < s->length[first] ? i : first;
    return first;
}

// Besides the end points, Newton steps on (P(t) - origin) . P'(t) = 0 from
// five evenly spaced starts; k holds what does not depend on the origin.
// A deliberate duplicate of msdf_cubicDist in distance.cpp, which stays in
// the plain form as the reference; the tests compare the two bit for bit.
static inline msdf_signedDistance msdf_cubicDistPrepared(const msdf_Cubic *k,
                                                         const msdf_EdgeSegment *e,
                                                         const float *origin, double *param)
{
    const float *p0 = e->p[0], *p3 = e->p[3];
    msdf_Vec2 qa;
    msdf_v2Sub(qa, p0, origin);
    const float *ep_dir = k->end_dir[0];
    double min_distance = msdf_signedLength(qa, msdf_cross(ep_dir, qa));
    *param = (double)(-msdf_v2MulInner(qa, ep_dir) / k->end_dir2[0]);

    msdf_Vec2 w;
    msdf_v2Sub(w, p3, origin);
    ep_dir = k->end_dir[1];
    double distance = msdf_signedLength(w, msdf_cross(ep_dir, w));
    if (fabs(distance) < fabs(min_distance)) {
        msdf_Vec2 w_end;
        min_distance = distance;
        w_end[0] = (ep_dir[0] + origin[0]) - p3[0];
        w_end[1] = (ep_dir[1] + origin[1]) - p3[1];
        *param = (double)(msdf_v2MulInner(w_end, ep_dir) / k->end_dir2[1]);
    }

    // |signed length| is the length: the sign multiplies exactly.
    msdf_CubicSearches s;
    msdf_cubicSearch(&s, k, origin);
    int first = msdf_cubicFirstShortest(&s);
    if ((double)s.length[first] < fabs(min_distance)) {
        const float *taken = s.q[first];
        msdf_Vec2 dir;
        *param = s.t[first];
        msdf_cubicDirectionAt(dir, e, *param);
        min_distance = msdf_signedLength(taken, msdf_cross(dir, taken));
    }

    if (0 <= *param && *param <= 1)
        return msdf_distanceOf(min_distance, 0);

    msdf_v2Norm(qa, qa);
    msdf_v2Norm(w, w);
    float cosine = *param < 0.5 ? msdf_v2MulInner(k->end_unit[0], qa)
                                : msdf_v2MulInner(k->end_unit[1], w);
    return msdf_distanceOf(min_distance, (double)fabsf(cosine));
}

static inline msdf_signedDistance msdf_cubicDistInline(const msdf_EdgeSegment *e,
                                                       const float *origin, double *param)
{
    msdf_Cubic k;
    msdf_cubicPrepare(&k, e);
    return msdf_cubicDistPrepared(&k, e, origin, param);
}

// --- Dispatch, pseudo-distance and ordering -----------------------------------

// The distance of the function matching e's type; any other type keeps the
// initial candidate, which never replaces a record.
static inline msdf_signedDistance msdf_edgeDistInline(const msdf_EdgeSegment *e,
                                                      const float *origin, double *param,
                                                      msdf_signedDistance initial)
{
    switch (e->type) {
    case STBTT_vline:
        return msdf_linearDistInline(e, origin, param);
    case STBTT_vcurve:
        return msdf_quadraticDistInline(e, origin, param);
    case STBTT_vcubic:
        return msdf_cubicDistInline(e, origin, param);
    default:
        return initial;
    }
}

// The end of an edge a pseudo-distance is measured from: its point and
// unit tangent there, the same from every origin.
typedef struct msdf_EdgeEnd {
    msdf_Vec2 point, unit;
} msdf_EdgeEnd;

// Written by the dispatchers for every type an edge can be taken with.
static inline void msdf_edgeEnd(msdf_EdgeEnd *end, const msdf_EdgeSegment *e, double at)
{
    msdf_Vec2 dir = {0.0f, 0.0f};
    end->point[0] = end->point[1] = 0.0f;
    msdf_directionAt(dir, e, at);
    msdf_v2Norm(end->unit, dir);
    msdf_pointAt(end->point, e, at);
}

// The distance to the tangent line at the end, when the origin lies beyond
// it (before the start, or after the end) and that is no farther.
static inline void msdf_pseudoFromEnd(msdf_signedDistance *distance, const float *origin,
                                      const msdf_EdgeEnd *end, int before_start)
{
    msdf_Vec2 eq;
    msdf_v2Sub(eq, origin, end->point);
    double ts = (double)msdf_v2MulInner(eq, end->unit);
    if (before_start ? !(ts < 0) : !(ts > 0))
        return;
    double pseudo_dist = msdf_cross(eq, end->unit);
    if (fabs(pseudo_dist) <= fabs(distance->dist)) {
        distance->dist = pseudo_dist;
        distance->d = 0;
    }
}

static inline void msdf_distToPseudoInline(msdf_signedDistance *distance, const float *origin,
                                           double param, const msdf_EdgeSegment *e)
{
    if (!(param < 0 || param > 1))
        return;
    int before_start = param < 0;
    msdf_EdgeEnd end;
    msdf_edgeEnd(&end, e, before_start ? 0 : 1);
    msdf_pseudoFromEnd(distance, origin, &end, before_start);
}

static inline int msdf_signedCompareInline(msdf_signedDistance a, msdf_signedDistance b)
{
    return fabs(a.dist) < fabs(b.dist) || (fabs(a.dist) == fabs(b.dist) && a.d < b.d);
}

#endif
