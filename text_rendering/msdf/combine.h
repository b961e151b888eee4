// The per-texel bookkeeping that both field evaluations share, inline: the
// sentinels, a contour's median and record, and how the texel's channel
// distances come out of its contours' records.
#ifndef MSDF_COMBINE_H
#define MSDF_COMBINE_H

#include <math.h>

#include "stages.h"
#include "vector.h"

static const double msdf_farDistance = 1e24;  // the sentinels' magnitude
// A channel record before any edge is taken.
static const msdf_EdgePoint msdf_noEdge = {{-msdf_farDistance, 1.0}, NULL, 0.0};

static inline double msdf_channelMedian(const msdf_EdgePoint *r, const msdf_EdgePoint *g,
                                        const msdf_EdgePoint *b)
{
    return msdf_median(r->min_distance.dist, g->min_distance.dist, b->min_distance.dist);
}

// Stores a contour's channel distances (after pseudo-distances) and their
// median, and lets the contour set pos_dist or neg_dist: the nearest
// contour of each winding that the texel lies inside.
static inline void msdf_keepContour(msdf_MultiDistance *sd, int contour_winding,
                                    const msdf_EdgePoint *r, const msdf_EdgePoint *g,
                                    const msdf_EdgePoint *b, double *pos_dist, double *neg_dist)
{
    double med_min_dist = msdf_channelMedian(r, g, b);
    sd->r = r->min_distance.dist;
    sd->g = g->min_distance.dist;
    sd->b = b->min_distance.dist;
    sd->med = med_min_dist;
    if (contour_winding > 0 && med_min_dist >= 0 && fabs(med_min_dist) < fabs(*pos_dist))
        *pos_dist = med_min_dist;
    if (contour_winding < 0 && med_min_dist <= 0 && fabs(med_min_dist) < fabs(*neg_dist))
        *neg_dist = med_min_dist;
}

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

    if (msdf_channelMedian(sr, sg, sb) == msd.med) {
        msd.r = sr->min_distance.dist;
        msd.g = sg->min_distance.dist;
        msd.b = sb->min_distance.dist;
    }
    return msd;
}

#endif
