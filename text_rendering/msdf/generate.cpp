// msdf_genGlyph: sizes and clears the bitmap, fetches the outline and runs
// the stages in order: shape, colouring, single-edge splits, windings,
// field, release of the working arrays, clash correction, orientation mend,
// hand-over.
//
// Every block except the outline vertex array (the font reader's, from
// malloc) comes from the call's allocator context, and every release goes
// through its free, only when free is set. The bitmap passes to the caller;
// everything else is released before the call returns, on the early return
// for a glyph without contours too.
#include <math.h>
#include <string.h>

#include "junction.h"
#include "stages.h"

msdf_AllocCtx msdf_callContext(const msdf_AllocCtx *given)
{
    if (given)
        return *given;
    msdf_AllocCtx fallback = {msdf__alloc, msdf__free, NULL};
    return fallback;
}

// A glyph without outline data has no box; it is taken as all zeros.
static void msdf_glyphBox(stbtt_fontinfo *font, int glyphIdx, int *ix0, int *iy0, int *ix1,
                          int *iy1)
{
    if (!stbtt_GetGlyphBox(font, glyphIdx, ix0, iy0, ix1, iy1))
        *ix0 = *iy0 = *ix1 = *iy1 = 0;
}

// Float steps round on their own.
msdf_Geometry msdf_glyphGeometry(int ix0, int iy0, int ix1, int iy1, uint32_t borderWidth,
                                 float scale)
{
    msdf_Geometry g;
    g.xoff = 0.0f;
    g.yoff = 0.0f;
    g.ix0 = ix0;
    g.iy0 = iy0;
    g.ix1 = ix1;
    g.iy1 = iy1;
    g.glyphWidth = (float)(ix1 - ix0);
    g.glyphHeight = (float)(iy1 - iy0);
    g.wF32 = msdf_bitmapSide(ix0, ix1, borderWidth, scale);
    g.hF32 = msdf_bitmapSide(iy0, iy1, borderWidth, scale);
    g.w = (int)g.wF32;
    g.h = (int)g.hF32;
    g.glyphOrgX = (int32_t)((float)ix0 * scale);
    g.glyphOrgY = (int32_t)((float)iy0 * scale);
    g.translateX = g.glyphOrgX - (int32_t)borderWidth;
    g.translateY = g.glyphOrgY - (int32_t)borderWidth;
    return g;
}

static float *msdf_newBitmap(const msdf_AllocCtx *ctx, int w, int h)
{
    int count = 3 * w * h;
    size_t bytes = (size_t)count * sizeof(float);
    float *bitmap = (float *)msdf_obtain(ctx, bytes);
    memset(bitmap, 0, bytes);
    return bitmap;
}

static void msdf_releaseEmpty(const msdf_AllocCtx *ctx, float *bitmap, stbtt_vertex *verts)
{
    msdf_release(ctx, bitmap);
    if (verts)
        msdf_release(ctx, verts);
}

// Stage 12's order; a glyph refused before stage 11 has no per-contour
// distances, nor windings when refused before stage 10.
static void msdf_releaseWorkingArrays(const msdf_AllocCtx *ctx, msdf_Contour *contour_data,
                                      size_t contour_count, msdf_MultiDistance *contour_sd,
                                      msdf_Indices *contours, int *windings,
                                      stbtt_vertex *verts)
{
    for (size_t i = 0; i < contour_count; i++)
        msdf_release(ctx, contour_data[i].edges);
    msdf_release(ctx, contour_data);
    if (contour_sd)
        msdf_release(ctx, contour_sd);
    msdf_release(ctx, contours);
    if (windings)
        msdf_release(ctx, windings);
    msdf_release(ctx, verts);
}

size_t msdf_edgeCount(const msdf_Contour *contours, size_t contour_count)
{
    size_t edges = 0;
    for (size_t i = 0; i < contour_count; i++)
        edges += contours[i].edge_count;
    return edges;
}

uint64_t msdf_workLimitAt(float scale, int line_height)
{
    double line_pixels = (double)scale * (double)line_height;
    double growth = line_pixels > msdf_workLinePixels ? line_pixels / msdf_workLinePixels : 1.0;
    double limit = (double)msdf_workLimit * growth * growth;
    return limit < 0x1p63 ? (uint64_t)limit : (uint64_t)1 << 63;
}

int msdf_withinLimits(const msdf_Geometry *g, const msdf_Contour *contours, size_t contour_count,
                      uint64_t work_limit)
{
    if (msdf_edgeCount(contours, contour_count) > msdf_maxEdges)
        return 0;
    double texels = (double)g->w * (double)g->h;
    double least = texels * (msdf_workTexel + (double)contour_count * msdf_workContour);
    return least <= (double)work_limit;
}

// The line height the font's metrics give, in font units.
static int msdf_lineHeight(stbtt_fontinfo *font)
{
    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(font, &ascent, &descent, &line_gap);
    return ascent - descent;
}

int msdf_genGlyph(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                  uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc)
{
    return msdf_genGlyphEvaluating(result, font, stbttGlyphIndex, borderWidth, scale, range, alloc,
                                   msdf_fieldCulled);
}

static int msdf_generate(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                         uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc,
                         msdf_FieldEvaluation evaluation, msdf_Correction correction,
                         msdf_JunctionReport *report);

int msdf_genGlyphEvaluating(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                            uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc,
                            msdf_FieldEvaluation evaluation)
{
    return msdf_generate(result, font, stbttGlyphIndex, borderWidth, scale, range, alloc,
                         evaluation, msdf_clashPass, NULL);
}

int msdf_genGlyphCorrected(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                           uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc,
                           msdf_Correction correction)
{
    return msdf_generate(result, font, stbttGlyphIndex, borderWidth, scale, range, alloc,
                         msdf_fieldCulled, correction, NULL);
}

int msdf_genGlyphReporting(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                           uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc,
                           msdf_Correction correction, msdf_JunctionReport *report)
{
    return msdf_generate(result, font, stbttGlyphIndex, borderWidth, scale, range, alloc,
                         msdf_fieldCulled, correction, report);
}

static int msdf_generate(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                         uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc,
                         msdf_FieldEvaluation evaluation, msdf_Correction correction,
                         msdf_JunctionReport *report)
{
    msdf_JunctionReport unreported;
    msdf_JunctionReport *spent = report ? report : &unreported;
    *spent = msdf_JunctionReport{0, 0, 0, 0};
    // 1. Context. 2. Box and size. 3. Cleared bitmap (4. placement is part
    // of the geometry). 5. Outline. 6. Contour count, early return.
    msdf_AllocCtx ctx = msdf_callContext(alloc);
    int glyphIdx = stbttGlyphIndex;
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    msdf_glyphBox(font, glyphIdx, &ix0, &iy0, &ix1, &iy1);
    msdf_Geometry g = msdf_glyphGeometry(ix0, iy0, ix1, iy1, borderWidth, scale);
    float *bitmap = msdf_newBitmap(&ctx, g.w, g.h);
    stbtt_vertex *verts = NULL;
    int num_verts = stbtt_GetGlyphShape(font, glyphIdx, &verts);
    size_t contour_count = msdf_countContours(verts, num_verts);
    if (contour_count == 0) {
        msdf_releaseEmpty(&ctx, bitmap, verts);
        return 0;
    }

    // 7. Shape. (tests/fuzz/outline_fuzz.cpp runs stages 7 to 11 in this
    // order too, a deliberate copy that evaluates the field both ways.)
    msdf_Indices *contours = msdf_contourRanges(verts, num_verts, contour_count, &ctx);
    msdf_Contour *contour_data = msdf_buildContours(verts, contours, contour_count, &ctx);
    // 8. Colours. 9. Single-edge splits; a glyph beyond the limits is
    // refused here, as one without contours.
    msdf_colorEdges(contour_data, contour_count, &ctx);
    msdf_splitSingleEdges(contour_data, contour_count, &ctx);
    uint64_t work_limit = msdf_workLimitAt(scale, msdf_lineHeight(font));
    if (!msdf_withinLimits(&g, contour_data, contour_count, work_limit)) {
        msdf_releaseWorkingArrays(&ctx, contour_data, contour_count, NULL, contours, NULL, verts);
        msdf_release(&ctx, bitmap);
        return 0;
    }
    // 10. Windings; the orientation needs the contours, which go at 12.
    int *windings = msdf_windings(contour_data, contour_count, &ctx);
    double orientation = msdf_outlineOrientation(contour_data, contour_count);
    // 11. Field, refused when its work passes the limit. 12. Release of the
    // working arrays.
    uint64_t work = 0;
    msdf_MultiDistance *contour_sd =
        evaluation == msdf_fieldEveryEdge
            ? msdf_evaluateField(bitmap, &g, scale, range, contour_data, contour_count, windings,
                                 &ctx)
            : msdf_evaluateFieldCulledWithin(bitmap, &g, scale, range, contour_data,
                                             contour_count, windings, &ctx, work_limit, &work);
    // Junction correction, when asked, instead of 13's clash pass: it needs
    // the contours. Its budget is a work limit of its own.
    if (correction == msdf_junctionPass && work <= work_limit) {
        spent->field_work = work;
        spent->junction_budget = work_limit;
        spent->finished = msdf_correctJunctionsWithin(bitmap, &g, scale, contour_data,
                                                      contour_count, orientation >= 0, &ctx,
                                                      work_limit, &spent->junction_work);
    }
    msdf_releaseWorkingArrays(&ctx, contour_data, contour_count, contour_sd, contours, windings,
                              verts);
    if (work > work_limit) {
        msdf_release(&ctx, bitmap);
        return 0;
    }
    // 13. Clash correction, then the orientation mend.
    if (correction == msdf_clashPass)
        msdf_correctClashes(bitmap, g.w, g.h, scale, range, &ctx);
    if (orientation < 0)
        msdf_invertField(bitmap, g.w, g.h);

    // 14. Hand-over.
    result->glyphIdx = glyphIdx;
    result->rgb = bitmap;
    result->width = g.w;
    result->height = g.h;
    result->yOffset = g.translateY;
    return 1;
}
