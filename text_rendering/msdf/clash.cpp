// Clash detection and correction: a texel whose channels disagree with a
// neighbour's in two channels at once would draw a false edge between them
// when the field is interpolated; such a texel takes the median of its
// channels in all three.
//
// Detection over the whole bitmap completes before any correction, so it
// sees only the values of the field pass and one correction never changes
// whether another texel is recorded.
#include <math.h>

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

// Which two channels flip between a and b, and whether both change by the
// threshold while the third is no nearer 0.5 in a than in b. Inline in the
// detection's loop, which otherwise calls it for every mixed neighbour.
static inline __attribute__((always_inline)) int msdf_flipsClash(const float *a, const float *b, double threshold)
{
    int first, second, remaining;
    if (msdf_flips(a, b, 0)) {
        first = 0;
        if (msdf_flips(a, b, 1)) {
            second = 1;
            remaining = 2;
        } else if (msdf_flips(a, b, 2)) {
            second = 2;
            remaining = 1;
        } else {
            return 0;
        }
    } else if (msdf_flips(a, b, 1) && msdf_flips(a, b, 2)) {
        first = 1;
        second = 2;
        remaining = 0;
    } else {
        return 0;
    }

    return fabs((double)(a[first] - b[first])) >= threshold &&
           fabs((double)(a[second] - b[second])) >= threshold &&
           fabsf(a[remaining] - 0.5f) >= fabsf(b[remaining] - 0.5f);
}

int msdf_pixelClash(const float *a, const float *b, double threshold)
{
    if (msdf_isInside(a) != msdf_isInside(b))
        return 0;
    if (msdf_allAbove(a) || msdf_allBelow(a) || msdf_allAbove(b) || msdf_allBelow(b))
        return 0;
    return msdf_flipsClash(a, b, threshold);
}

// msdf_pixelClash for an a with channels on both sides of 0.5 and its
// inside test given: the detection knows both once for every neighbour.
// b's own one-sidedness needs no test: a b on one side with a on its side
// of the majority has at most one channel of a on the other, one flip.
static int msdf_mixedClash(const float *a, int a_inside, const float *b, double threshold)
{
    if (a_inside != msdf_isInside(b))
        return 0;
    return msdf_flipsClash(a, b, threshold);
}

// --- Detection and correction --------------------------------------------

size_t msdf_detectClashes(msdf_Clash *clashes, const float *bitmap, int w, int h, double tx,
                          double ty)
{
    size_t cindex = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float *t = &bitmap[3 * (y * w + x)];
            // Most texels lie clear of the outline, every channel on one
            // side, and msdf_pixelClash refuses them against any neighbour.
            if (msdf_allAbove(t) || msdf_allBelow(t))
                continue;
            int inside = msdf_isInside(t);
            if ((x > 0 && msdf_mixedClash(t, inside, t - 3, tx)) ||
                (x < w - 1 && msdf_mixedClash(t, inside, t + 3, tx)) ||
                (y > 0 && msdf_mixedClash(t, inside, t - 3 * w, ty)) ||
                (y < h - 1 && msdf_mixedClash(t, inside, t + 3 * w, ty))) {
                clashes[cindex].x = x;
                clashes[cindex].y = y;
                cindex++;
            }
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
