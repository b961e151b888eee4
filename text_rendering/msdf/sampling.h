// The texel pass's arithmetic, shared by both field evaluations: where a
// texel samples the shape, which storage row it fills and the value each
// channel stores. Both must do this to the bit, so it lives once.
#ifndef MSDF_SAMPLING_H
#define MSDF_SAMPLING_H

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "msdf.h"
#include "stages.h"

static const float msdf_fontUnitsPerShapeUnit = 64.0f;

// Texels are sampled at their whole-number positions (no half-texel shift).
// Each coordinate depends on its own texel index alone, so a row's y can be
// computed once.
static inline float msdf_sampleX(int x, const msdf_Geometry *g, float scale)
{
    return ((float)(x + g->translateX) + g->xoff) / (scale * msdf_fontUnitsPerShapeUnit);
}

static inline float msdf_sampleY(int y, const msdf_Geometry *g, float scale)
{
    return ((float)(y + g->translateY) + g->yoff) / (scale * msdf_fontUnitsPerShapeUnit);
}

static inline void msdf_samplePoint(float *p, int x, int y, const msdf_Geometry *g, float scale)
{
    p[0] = msdf_sampleX(x, g, scale);
    p[1] = msdf_sampleY(y, g, scale);
}

// Storage row 0 holds the top of the glyph; a box with iy0 > iy1 is stored
// unflipped.
static inline int msdf_storageRow(const msdf_Geometry *g, int y)
{
    return g->iy0 > g->iy1 ? y : g->h - 1 - y;
}

// 0.5 + distance / range per channel, the distance narrowed to float first.
// Under SSE2 the three channels take the same operations in the lanes of
// one vector (each lane rounds as the scalar operation does).
static inline void msdf_storeTexel(float *texel, const msdf_MultiDistance *msd, float invRange)
{
#ifdef __SSE2__
    __m128 rg = _mm_cvtpd_ps(_mm_set_pd(msd->g, msd->r));
    __m128 b = _mm_cvtpd_ps(_mm_set_sd(msd->b));
    __m128 v = _mm_add_ps(_mm_set1_ps(0.5f), _mm_mul_ps(_mm_movelh_ps(rg, b), _mm_set1_ps(invRange)));
    _mm_storel_pi((__m64 *)texel, v);
    _mm_store_ss(texel + 2, _mm_movehl_ps(v, v));
#else
    texel[0] = 0.5f + (float)msd->r * invRange;
    texel[1] = 0.5f + (float)msd->g * invRange;
    texel[2] = 0.5f + (float)msd->b * invRange;
#endif
}

#endif
