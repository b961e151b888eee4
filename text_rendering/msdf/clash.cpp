// Clash detection and correction: a texel whose channels disagree with a
// neighbour's in two channels at once would draw a false edge between them
// when the field is interpolated; such a texel takes the median of its
// channels in all three.
//
// Detection over the whole bitmap completes before any correction, so it
// sees only the values of the field pass and one correction never changes
// whether another texel is recorded.
#include <math.h>
#ifdef __SSE__
#include <xmmintrin.h>
#endif

#include "stages.h"
#include "vector.h"

static const double clash_distance = 0.02;

// --- Clash test ----------------------------------------------------------

static int msdf_isInside(const float *t)
{
    return (t[0] > 0.5f) + (t[1] > 0.5f) + (t[2] > 0.5f) >= 2;
}

static int msdf_allAbove(const float *t)
{
    return t[0] > 0.5f && t[1] > 0.5f && t[2] > 0.5f;
}

static int msdf_allBelow(const float *t)
{
    return t[0] < 0.5f && t[1] < 0.5f && t[2] < 0.5f;
}

// A value exactly at 0.5 never flips.
static int msdf_flips(const float *a, const float *b, int channel)
{
    return (a[channel] > 0.5f) != (b[channel] > 0.5f) &&
           (a[channel] < 0.5f) != (b[channel] < 0.5f);
}

// Whether the flipping channels first and second both change by the
// threshold between a and b while the third is no nearer 0.5 in a than in b.
static inline int msdf_flippedPairClashes(const float *a, const float *b, int first, int second,
                                          double threshold)
{
    int remaining = 3 - first - second;
    return fabs((double)(a[first] - b[first])) >= threshold &&
           fabs((double)(a[second] - b[second])) >= threshold &&
           fabsf(a[remaining] - 0.5f) >= fabsf(b[remaining] - 0.5f);
}

// Which two channels flip between a and b, and whether they clash.
static int msdf_flipsClash(const float *a, const float *b, double threshold)
{
    int first, second;
    if (msdf_flips(a, b, 0)) {
        first = 0;
        if (msdf_flips(a, b, 1))
            second = 1;
        else if (msdf_flips(a, b, 2))
            second = 2;
        else
            return 0;
    } else if (msdf_flips(a, b, 1) && msdf_flips(a, b, 2)) {
        first = 1;
        second = 2;
    } else {
        return 0;
    }
    return msdf_flippedPairClashes(a, b, first, second, threshold);
}

int msdf_pixelClash(const float *a, const float *b, double threshold)
{
    if (msdf_isInside(a) != msdf_isInside(b))
        return 0;
    if (msdf_allAbove(a) || msdf_allBelow(a) || msdf_allAbove(b) || msdf_allBelow(b))
        return 0;
    return msdf_flipsClash(a, b, threshold);
}

// --- Detection and correction --------------------------------------------

// The detection reads each texel's sides as bits: bit ch set when channel
// ch lies above 0.5, bit 3 + ch when below (neither at 0.5 or NaN). The
// same comparisons as the pair test's, four lanes at once, with no branch.
enum { sides_above = 7, sides_below = 7 << 3 };

static unsigned texel_sides(const float *t)
{
#ifdef __SSE__
    // The three channels alone: a fourth lane read would pass the bitmap's
    // end at its last texel. Lane 3 is 0, below 0.5, and masked off.
    __m128 v = _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), (const __m64 *)t), _mm_load_ss(t + 2));
    const __m128 half = _mm_set1_ps(0.5f);
    unsigned above = (unsigned)_mm_movemask_ps(_mm_cmpgt_ps(v, half)) & 7u;
    unsigned below = (unsigned)_mm_movemask_ps(_mm_cmplt_ps(v, half)) & 7u;
    return above | below << 3;
#else
    unsigned sides = 0;
    for (int ch = 0; ch < 3; ch++)
        sides |= (unsigned)(t[ch] > 0.5f) << ch | (unsigned)(t[ch] < 0.5f) << (3 + ch);
    return sides;
#endif
}

// msdf_isInside from the sides: two or three channels above.
static int sides_inside(unsigned sides)
{
    static const unsigned char two_or_more[8] = {0, 0, 0, 1, 0, 1, 1, 1};
    return two_or_more[sides & sides_above];
}

// msdf_pixelClash for an a with channels on both sides of 0.5, its sides
// and inside test given, against a neighbour b of the sides given. b's own
// one-sidedness needs no test: a b on one side with a on its side of the
// majority has at most one channel of a on the other, one flip. A channel
// flips when it changes both its above and its below bit; the first two
// that flip are the pair msdf_flipsClash takes, tested the same way.
static inline __attribute__((always_inline)) int mixed_clash(const float *a, unsigned a_sides,
                                                             int a_inside, const float *b,
                                                             unsigned b_sides, double threshold)
{
    if (a_inside != sides_inside(b_sides))
        return 0;
    unsigned changed = a_sides ^ b_sides;
    unsigned flipping = changed & (changed >> 3) & sides_above;
    if ((flipping & (flipping - 1)) == 0)
        return 0;
    int first = __builtin_ctz(flipping);
    int second = __builtin_ctz(flipping & (flipping - 1));
    return msdf_flippedPairClashes(a, b, first, second, threshold);
}

// Along a row each texel's sides are read once, as the right neighbour of
// the texel before; those of the rows above and below only for the texels
// that are tested.
size_t msdf_detectClashes(msdf_Clash *clashes, const float *bitmap, int w, int h, double tx,
                          double ty)
{
    size_t cindex = 0;
    for (int y = 0; y < h; y++) {
        const float *row = &bitmap[3 * (y * w)];
        unsigned left = 0, sides = w > 0 ? texel_sides(row) : 0;
        for (int x = 0; x < w; x++) {
            const float *t = &row[3 * x];
            unsigned right = x < w - 1 ? texel_sides(t + 3) : 0;
            // Most texels lie clear of the outline, every channel on one
            // side, and msdf_pixelClash refuses them against any neighbour.
            if ((sides & sides_above) != sides_above && (sides & sides_below) != sides_below) {
                int inside = sides_inside(sides);
                if ((x > 0 && mixed_clash(t, sides, inside, t - 3, left, tx)) ||
                    (x < w - 1 && mixed_clash(t, sides, inside, t + 3, right, tx)) ||
                    (y > 0 && mixed_clash(t, sides, inside, t - 3 * w, texel_sides(t - 3 * w), ty)) ||
                    (y < h - 1 && mixed_clash(t, sides, inside, t + 3 * w, texel_sides(t + 3 * w), ty))) {
                    clashes[cindex].x = x;
                    clashes[cindex].y = y;
                    cindex++;
                }
            }
            left = sides;
            sides = right;
        }
    }
    return cindex;
}

void msdf_medianClashes(float *bitmap, int w, const msdf_Clash *clashes, size_t cindex)
{
    for (size_t k = 0; k < cindex; k++) {
        float *t = &bitmap[3 * (clashes[k].y * w + clashes[k].x)];
        float m = (float)msdf_median(t[0], t[1], t[2]);
        t[0] = m;
        t[1] = m;
        t[2] = m;
    }
}

// The clash list has room for every texel, so recording never grows it.
void msdf_correctClashes(float *bitmap, int w, int h, float scale, float range,
                         const msdf_AllocCtx *ctx)
{
    msdf_Clash *clashes =
        (msdf_Clash *)msdf_obtain(ctx, (size_t)w * (size_t)h * sizeof(msdf_Clash));
    double tx = clash_distance / (double)(scale * range);
    double ty = clash_distance / (double)(scale * range);
    size_t cindex = msdf_detectClashes(clashes, bitmap, w, h, tx, ty);
    msdf_medianClashes(bitmap, w, clashes, cindex);
    msdf_release(ctx, clashes);
}
