// How one texel's channel distances come out of its contours' records:
// shared, inline, by the reference and the culled field evaluation.
#ifndef MSDF_COMBINE_H
#define MSDF_COMBINE_H

#include <math.h>

#include "stages.h"
#include "vector.h"

static const double msdf_farDistance = 1e24;  // the sentinels' magnitude

// The texel's distances from its contours' records: the nearest contour on
// the side that pos_dist or neg_dist says the texel is on, then any contour
// of another winding that is nearer still; the shape-wide channels when
// their median is the one chosen. Shared by both evaluations.
static inline msdf_MultiDistance msdf_combineContours(const msdf_MultiDistance *contour_sd,
                                                     const int *windings, size_t contour_count,
                                                     double pos_dist, double neg_dist, int winding,
                                                     const msdf_EdgePoint *sr,
                                                     const msdf_EdgePoint *sg,
                                                     const msdf_EdgePoint *sb)
{
    const double far = msdf_farDistance;
    msdf_MultiDistance msd = {-far, -far, -far, -far};
    if (pos_dist >= 0 && fabs(pos_dist) <= fabs(neg_dist)) {
        winding = 1;
        msd.med = -far;
        for (size_t i = 0; i < contour_count; i++)
            if (windings[i] > 0 && contour_sd[i].med > msd.med &&
                fabs(contour_sd[i].med) < fabs(neg_dist))
                msd = contour_sd[i];
    } else if (neg_dist <= 0 && fabs(neg_dist) <= fabs(pos_dist)) {
        winding = -1;
        msd.med = far;
        for (size_t i = 0; i < contour_count; i++)
            if (windings[i] < 0 && contour_sd[i].med < msd.med &&
                fabs(contour_sd[i].med) < fabs(pos_dist))
                msd = contour_sd[i];
    }

    for (size_t i = 0; i < contour_count; i++)
        if (windings[i] != winding && fabs(contour_sd[i].med) < fabs(msd.med))
            msd = contour_sd[i];

    if (msdf_median(sr->min_distance.dist, sg->min_distance.dist, sb->min_distance.dist) == msd.med) {
        msd.r = sr->min_distance.dist;
        msd.g = sg->min_distance.dist;
        msd.b = sb->min_distance.dist;
    }
    return msd;
    return msd;
}

#endif
