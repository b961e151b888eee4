// msdf_genGlyph (and msdf_genGlyphCorrected) for the fuzz target: the generator's calls into the font
// reader in its order (box, bitmap of the size the box gives, outline), every
// vertex read, and the result handed over as the generator hands it; the
// distance field itself, milliseconds per glyph, is left out. It also
// aborts when what an accepted glyph promises does not hold.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "check/check_limits.h"
#include "junction.h"
#include "msdf.h"

static const float line_pixels = 32.0f;  // the atlas scales a line height to this

int msdf_genGlyph(msdf_Result *result, stbtt_fontinfo *font, int glyph, uint32_t border, float scale,
                  float range, msdf_AllocCtx *alloc)
{
    (void)range;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!stbtt_GetGlyphBox(font, glyph, &x0, &y0, &x1, &y1))
        x0 = y0 = x1 = y1 = 0;
    float wf = msdf_bitmapSide(x0, x1, border, scale);
    float hf = msdf_bitmapSide(y0, y1, border, scale);
    float most = (float)check_max_box_line_heights * line_pixels + 2.0f * (float)border + 1.0f;
    if (!(wf >= 0 && wf <= most && hf >= 0 && hf <= most))
        abort();
    int w = (int)wf, h = (int)hf;
    size_t bytes = (size_t)3 * w * h * sizeof(float);
    float *bitmap = (float *)alloc->alloc(bytes, alloc->ctx);
    memset(bitmap, 0, bytes);

    stbtt_vertex *v = NULL;
    int n = stbtt_GetGlyphShape(font, glyph, &v);
    if (n < 0 || n > check_max_vertices)
        abort();
    int moves = 0;
    volatile int sum = 0;
    for (int i = 0; i < n; i++) {
        moves += v[i].type == STBTT_vmove;
        sum = sum + v[i].x + v[i].y + v[i].cx + v[i].cy + v[i].cx1 + v[i].cy1 + v[i].type;
    }
    if (v)
        alloc->free(v, alloc->ctx);
    if (moves == 0) {
        alloc->free(bitmap, alloc->ctx);
        return 0;
    }
    result->glyphIdx = glyph;
    result->rgb = bitmap;
    result->width = w;
    result->height = h;
    result->yOffset = 0;
    return 1;
}

// Requests reach the generator through the correction's entry; both
// corrections make the same calls into the reader.
int msdf_genGlyphCorrected(msdf_Result *result, stbtt_fontinfo *font, int glyph, uint32_t border,
                           float scale, float range, msdf_AllocCtx *alloc, msdf_Correction correction)
{
    (void)correction;
    return msdf_genGlyph(result, font, glyph, border, scale, range, alloc);
}
