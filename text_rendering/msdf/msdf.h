// Multi-channel signed distance field generator for one glyph outline.
//
// msdf_genGlyph reads a glyph through stb_truetype, builds a shape of
// coloured edge segments and evaluates a three-channel distance field over a
// float bitmap. Every block it uses comes from the allocator context it is
// given; the bitmap passes to the caller, everything else is released before
// it returns. It keeps no state between calls.
//
// This header is the generator's contract: the entry, the allocator
// context, the result and the bitmap's geometry. The numerics (vectors,
// equations, edge segments, distances) are in numerics.h, the stages in
// stages.h.
//
// CONCEPTS
//
// Units.
//   font units    the outline's integer coordinates, as the reader gives
//                 them (signed 16-bit); the glyph box is in font units.
//   shape units   font units / 64: the coordinates of edge segments and of
//                 sample points, and the unit of every distance and of
//                 range.
//   pixels        font units * scale; scale is pixels per font unit (the
//                 atlas picks it for a 32-pixel line height).
//   texels        one texel of the bitmap per pixel: texel (x, y) samples
//                 the pixel (x + translateX, y + translateY) relative to the
//                 glyph origin, at its whole-number position (no half-texel
//                 shift), i.e. the shape point ((x + translateX) / (scale *
//                 64), (y + translateY) / (scale * 64)).
//
// Orientation and row order.
//   Shapes are y up. A contour whose shoelace total is positive runs
//   clockwise and has winding +1, the other way -1, none 0; TrueType draws
//   outer contours clockwise. Outlines whose contours sum to a negative
//   total (CFF draws the other way) have their finished field inverted
//   (v becomes 1 - v), so inside is above 0.5 for both.
//   Bitmaps are stored top row first: texel x of sample row y (counted up
//   from the bottom) is at float 3 * ((h - 1 - y) * w + x); a box with
//   iy0 > iy1, which no valid glyph has, is stored unflipped.
//
// The field value.
//   Each channel stores v = 0.5 + d / range, d the signed distance in shape
//   units, positive inside. The atlas turns v into a byte with the ramp of
//   text_rendering/texel.h: 0 up to v = -11.2, 255 from v = 11.2, linear
//   between, so v = 0 gives 127 and the outline itself (v = 0.5) 133.
//
// Stages of one msdf_genGlyph call (generate.cpp; the numbers are used in
// comments throughout):
//    1 allocator context      copy of the given one, or malloc/free
//    2 box and size           the geometry below, from the glyph box
//    3 bitmap                 3 * w * h floats, cleared
//    4 placement              glyphOrgX/Y, translateX/Y (in the geometry)
//    5 outline                the reader's vertex array
//    6 contour count          none: release and return 0
//    7 shape                  contour ranges, white edges (shape.cpp)
//    8 colouring              corners and colours (coloring.cpp)
//    9 single-edge splits     a one-edge contour becomes its thirds
//   10 windings               +1, -1 or 0 per contour (field.cpp)
//   11 field                  every texel (field_culled.cpp, or field.cpp)
//   12 release                the working arrays, in a fixed order
//   13 clash correction       then the orientation mend (clash.cpp,
//                             orientation.cpp)
//   14 hand-over              the result's five fields, return 1
//
// Names used throughout.
//   the reader       stb_truetype, which parses the font and returns the
//                    outline's vertices.
//   the checks       text_rendering's font checks, run before the reader
//                    sees a glyph.
//   the context      the allocator context of one call.
//   an edge          one segment of a contour: a line (type 2), a quadratic
//                    (3) or a cubic (4), with a colour: the set of channels
//                    (red, green, blue) it takes part in.
//   a record         the nearest edge found so far for one channel: its
//                    signed distance, tie-break and curve parameter.
//   pseudo-distance  beyond an edge's end, the distance to the end's
//                    tangent line instead of to the end point.
//   the reference    msdf_evaluateField: stage 11 measuring every edge from
//                    every texel; the straightforward definition of the
//                    field, kept for tests and benchmarks.
//   the culled evaluation
//                    msdf_evaluateFieldCulled: stage 11 as msdf_genGlyph
//                    runs it, measuring only the edges that can be nearest
//                    (bounds.h), equal to the reference bit for bit.
//
// Numbers: points, vectors, dot and cross products and lengths are float;
// curve parameters, distances, coefficients and roots are double. Each float
// step rounds on its own, because tie-breaks compare results exactly. Build
// with -ffp-contract=off and never with fast-math.
#ifndef MSDF_H
#define MSDF_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <stb_truetype.h>

// --- Interface records -------------------------------------------------

// Allocator context: every block of the generator comes from alloc and goes
// back through free. A null free makes the generator release nothing. ctx is
// passed unchanged as the last argument of both.
typedef struct msdf_AllocCtx {
    void *(*alloc)(size_t size, void *ctx);
    void (*free)(void *ptr, void *ctx);
    void *ctx;
} msdf_AllocCtx;

// Result of one generation. rgb holds width x height texels of three floats
// (red, green, blue), top row first; it belongs to the caller afterwards.
// left_bearing and advance are never written by the generator.
typedef struct msdf_Result {
    int glyphIdx;
    int left_bearing;
    int advance;
    float *rgb;
    int width;
    int height;
    int yOffset;
} msdf_Result;

// Default allocator functions: malloc and free; ctx is ignored.
void *msdf__alloc(size_t size, void *ctx);
void msdf__free(void *ptr, void *ctx);

// The work bound. A glyph is refused, as one without contours, when its
// contours hold more than msdf_maxEdges edges (after stage 9), or when its
// field would take more work units than its limit (stages.h says what a
// unit counts: about a nanosecond of one thread here). The limit is
// msdf_workLimit for a glyph drawn at a line height of msdf_workLinePixels
// pixels or less (the atlas's size) and grows with the square of the line
// height above it, as the texels do; the line height is the font's ascent
// minus descent. The work is counted as the field is evaluated; a glyph
// whose texels and contours alone would pass the limit is refused before.
// Every glyph of the DejaVu and FreeFont files stays within both.
enum { msdf_maxEdges = 16384 };
static const uint64_t msdf_workLimit = 54000000;
static const double msdf_workLinePixels = 32.0;

// Generates the field of glyph stbttGlyphIndex, framed by borderWidth texels
// on every side. scale is pixels (texels) per font unit, range the distance
// in shape units that one unit of stored value spans. A null alloc means
// the default context. Returns 1 and fills result, or 0 for a glyph without
// contours or beyond the work bound, leaving result untouched (every block
// obtained released).
int msdf_genGlyph(msdf_Result *result, stbtt_fontinfo *font, int stbttGlyphIndex,
                  uint32_t borderWidth, float scale, float range, msdf_AllocCtx *alloc);

// --- The bitmap's geometry ---------------------------------------------

// Bitmap size and placement of one call, computed once from the glyph box
// (font units). translateX/translateY: pixel position, relative to the
// glyph origin, of bitmap column 0 and of the bottom row; xoff and yoff are
// added to every texel position before it is mapped (both 0).
typedef struct msdf_Geometry {
    float xoff, yoff;
    int ix0, iy0, ix1, iy1;
    float glyphWidth, glyphHeight;
    float wF32, hF32;
    int w, h;
    int32_t glyphOrgX, glyphOrgY;
    int32_t translateX, translateY;
} msdf_Geometry;

// The bitmap's width (or height) in texels, as a float before truncation:
// the box's extent hi - lo in font units scaled and rounded up, in float,
// plus borderWidth on both sides. The one formula for every caller that
// sizes a glyph's bitmap.
static inline float msdf_bitmapSide(int lo, int hi, uint32_t borderWidth, float scale)
{
    float extent = (float)(hi - lo);
    return ceilf(extent * scale) + 2.0f * (float)borderWidth;
}

// Every geometry value from the glyph box, in the order they depend on each
// other; xoff and yoff are 0. The origin truncates toward zero.
msdf_Geometry msdf_glyphGeometry(int ix0, int iy0, int ix1, int iy1, uint32_t borderWidth,
                                 float scale);

#endif
