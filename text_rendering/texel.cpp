#include "texel.h"

// Each constant in float, in this order, as the byte values depend on it.
texel_ramp texel_ramp_for_tile(float tile_size)
{
    texel_ramp k;
    k.s = tile_size;
    float tw = (0.7f * k.s + k.s) / (k.s + k.s);
    k.ta = tw - 0.5f;
    k.ts = 0.5f - k.ta / 2.0f;
    k.te = k.ts + k.ta;
    return k;
}

unsigned char texel_byte(float c, const texel_ramp *k)
{
    c = (c + k->s) / (k->s + k->s);
    if (!(c > k->ts))
        c = 0.0f;
    else if (c > k->te)
        c = 1.0f;
    else
        c = (c - k->ts) / k->ta;
    return (unsigned char)(int)(c * 255.0f);
}
