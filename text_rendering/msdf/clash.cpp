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

// Whether a texel whose channels lie on both sides of 0.5 clashes with
// any of its four neighbours inside the bitmap, each tested as
// msdf_pixelClash tests it: left and right given by their sides, up and
// down read here.
static int texel_clashes(const float *t, unsigned sides, unsigned left, unsigned right, int x,
                         int y, int w, int h, double tx, double ty)
{
    int inside = sides_inside(sides);
    return (x > 0 && mixed_clash(t, sides, inside, t - 3, left, tx)) ||
           (x < w - 1 && mixed_clash(t, sides, inside, t + 3, right, tx)) ||
           (y > 0 && mixed_clash(t, sides, inside, t - 3 * w, texel_sides(t - 3 * w), ty)) ||
           (y < h - 1 && mixed_clash(t, sides, inside, t + 3 * w, texel_sides(t + 3 * w), ty));
}

enum { run_texels = 4 };  // texels whose sides one pass of vector tests reads

// The sides of a run of texels: channel ch of texel i at bit 3 i + ch of
// above when it lies above 0.5, of below when below.
typedef struct msdf_RunSides {
    unsigned above, below;
} msdf_RunSides;

static const unsigned run_bits = (1u << 3 * run_texels) - 1;
static const unsigned first_channels = 01111;  // bit 3 i for each texel i

// A run's twelve floats are three whole vectors: no read past its end.
static msdf_RunSides run_sides(const float *t)
{
    msdf_RunSides r = {0, 0};
#ifdef __SSE__
    const __m128 half = _mm_set1_ps(0.5f);
#pragma GCC unroll 3
    for (int v = 0; v < 3; v++) {
        __m128 x = _mm_loadu_ps(t + 4 * v);
        r.above |= (unsigned)_mm_movemask_ps(_mm_cmpgt_ps(x, half)) << 4 * v;
        r.below |= (unsigned)_mm_movemask_ps(_mm_cmplt_ps(x, half)) << 4 * v;
    }
#else
    for (int i = 0; i < 3 * run_texels; i++) {
        r.above |= (unsigned)(t[i] > 0.5f) << i;
        r.below |= (unsigned)(t[i] < 0.5f) << i;
    }
#endif
    return r;
}

// The sides of the n texels from t on, n up to run_texels; the run's other
// texels have none.
static msdf_RunSides run_sides_of(const float *t, int n)
{
    if (n == run_texels)
        return run_sides(t);
    msdf_RunSides r = {0, 0};
    for (int i = 0; i < n; i++) {
        unsigned sides = texel_sides(t + 3 * i);
        r.above |= (sides & sides_above) << 3 * i;
        r.below |= (sides >> 3) << 3 * i;
    }
    return r;
}

static unsigned sides_in_run(const msdf_RunSides *r, int i)
{
    return (r->above >> 3 * i & 7u) | (r->below >> 3 * i & 7u) << 3;
}

// Bit 3 i set when at least two of texel i's three bits are set.
static unsigned two_of_three(unsigned bits)
{
    unsigned second = bits >> 1, third = bits >> 2;
    return ((bits & second) | (third & (bits | second))) & first_channels;
}

// A run and its inside bits (two_of_three of the above bits: the side of
// each texel by majority).
typedef struct msdf_Run {
    msdf_RunSides sides;
    unsigned inside;
} msdf_Run;

static msdf_Run run_of(msdf_RunSides sides)
{
    msdf_Run r = {sides, two_of_three(sides.above)};
    return r;
}

// The run one texel to the left (before: the sides of the texel before
// the run) or to the right (after: those of the texel after it).
static inline __attribute__((always_inline)) msdf_Run run_shifted_right(const msdf_Run *r,
                                                                        unsigned before)
{
    msdf_Run s = {{(r->sides.above << 3 | (before & sides_above)) & run_bits,
                   (r->sides.below << 3 | before >> 3) & run_bits},
                  (r->inside << 3 | (unsigned)sides_inside(before)) & first_channels};
    return s;
}

static inline __attribute__((always_inline)) msdf_Run run_shifted_left(const msdf_Run *r,
                                                                       unsigned after)
{
    const int last = 3 * (run_texels - 1);
    msdf_Run s = {{r->sides.above >> 3 | (after & sides_above) << last,
                   r->sides.below >> 3 | (after >> 3) << last},
                  r->inside >> 3 | (unsigned)sides_inside(after) << last};
    return s;
}

// Bit 3 i set unless mixed_clash refuses texel i of a against texel i of
// b before any value is compared: both on the same side by majority and
// two or more channels flip. A texel with no sides (outside the bitmap)
// makes no channel flip; nor does a texel with every channel on one side
// flip two against a neighbour on its side by majority, so such a texel,
// which msdf_pixelClash refuses, is never a suspect.
static inline unsigned may_clash(const msdf_Run *a, const msdf_Run *b)
{
    unsigned flips = (a->sides.above ^ b->sides.above) & (a->sides.below ^ b->sides.below);
    return two_of_three(flips) & ~(a->inside ^ b->inside);
}

// What the runs of one row share.
typedef struct msdf_ClashRow {
    const float *row;
    int y, w, h;
    double tx, ty;
    msdf_Clash *clashes;
    size_t *cindex;
} msdf_ClashRow;

// Records the texels of the run from column x among suspects that clash,
// before and after the sides of the texels either side of the run (none
// outside the bitmap).
static void record_suspects(const msdf_ClashRow *r, int x, const msdf_Run *run,
                            unsigned suspects, unsigned before, unsigned after)
{
    for (; suspects; suspects &= suspects - 1) {
        int i = __builtin_ctz(suspects) / 3;
        const float *t = &r->row[3 * (x + i)];
        unsigned left = i > 0 ? sides_in_run(&run->sides, i - 1) : before;
        unsigned right = i < run_texels - 1 ? sides_in_run(&run->sides, i + 1) : after;
        if (texel_clashes(t, sides_in_run(&run->sides, i), left, right, x + i, r->y, r->w, r->h,
                          r->tx, r->ty)) {
            r->clashes[*r->cindex].x = x + i;
            r->clashes[*r->cindex].y = r->y;
            ++*r->cindex;
        }
    }
}

// The run from column x against its four neighbours: up and down the runs
// of the rows above and below (no sides outside the bitmap), before and
// after as record_suspects takes them.
static inline __attribute__((always_inline)) void detect_run(const msdf_ClashRow *r, int x,
                                                             const msdf_Run *run,
                                                             const msdf_Run *up,
                                                             const msdf_Run *down,
                                                             unsigned before, unsigned after)
{
    msdf_Run left = run_shifted_right(run, before), right = run_shifted_left(run, after);
    unsigned suspects = may_clash(run, &left) | may_clash(run, &right) | may_clash(run, up) |
                        may_clash(run, down);
    if (suspects)
        record_suspects(r, x, run, suspects, before, after);
}

// The run of n texels from t, n up to run_texels.
static inline __attribute__((always_inline)) msdf_Run run_at(const float *t, int n)
{
    return run_of(run_sides_of(t, n));
}

// The runs of a row of w texels, the last up to run_texels long.
static void row_runs(const float *row, int w, msdf_Run *runs)
{
    int x = 0;
    for (; x + run_texels <= w; x += run_texels)
        *runs++ = run_at(&row[3 * x], run_texels);
    if (x < w)
        *runs = run_at(&row[3 * x], w - x);
}

// Rows up to this many runs keep their runs and those of the row below
// from row to row, so each row's are read once; wider rows read them
// again for each run.
enum { kept_runs = 128 };

static const msdf_Run no_run = {{0, 0}, 0};

// may_clash is symmetric, so each pair of neighbours is tested once: a
// run against the texels after it (bit 3 i: texel i and the next), whose
// bits one texel on are the run's against the texels before it, and
// against the row below, whose bits are the next row's against the row
// above (below_pairs, per run).
static void detect_kept_rows(msdf_Clash *clashes, size_t *cindex, const float *bitmap, int w,
                             int h, double tx, double ty)
{
    msdf_Run rows[2][kept_runs];
    unsigned below_pairs[kept_runs];
    msdf_Run *current = rows[0], *down = rows[1];
    const int runs = (w + run_texels - 1) / run_texels;
    const int last = 3 * (run_texels - 1);
    row_runs(bitmap, w, current);
    if (h > 1)
        row_runs(&bitmap[3 * w], w, down);
    for (int i = 0; i < runs; i++)
        below_pairs[i] = 0;
    for (int y = 0; y < h; y++) {
        msdf_ClashRow r = {&bitmap[3 * (y * w)], y, w, h, tx, ty, clashes, cindex};
        unsigned before_pairs = 0;  // the run before against its texels after
        for (int i = 0; i < runs; i++) {
            const msdf_Run *run = &current[i];
            unsigned before = i > 0 ? sides_in_run(&current[i - 1].sides, run_texels - 1) : 0;
            unsigned after = i < runs - 1 ? sides_in_run(&current[i + 1].sides, 0) : 0;
            msdf_Run right = run_shifted_left(run, after);
            unsigned after_pairs = may_clash(run, &right);
            unsigned before_of_run = (after_pairs << 3 & first_channels) | before_pairs >> last;
            unsigned above_pairs = below_pairs[i];
            below_pairs[i] = y < h - 1 ? may_clash(run, &down[i]) : 0;
            unsigned suspects = after_pairs | before_of_run | above_pairs | below_pairs[i];
            if (suspects)
                record_suspects(&r, i * run_texels, run, suspects, before, after);
            before_pairs = after_pairs;
        }
        msdf_Run *done = current;
        current = down;
        down = done;
        if (y + 2 < h)
            row_runs(&bitmap[3 * ((y + 2) * w)], w, down);
    }
}

static void detect_wide_rows(msdf_Clash *clashes, size_t *cindex, const float *bitmap, int w,
                             int h, double tx, double ty)
{
    for (int y = 0; y < h; y++) {
        msdf_ClashRow r = {&bitmap[3 * (y * w)], y, w, h, tx, ty, clashes, cindex};
        unsigned before = 0;
        for (int x = 0; x < w; x += run_texels) {
            const float *t = &r.row[3 * x];
            int n = w - x < run_texels ? w - x : run_texels;
            msdf_Run run = run_at(t, n);
            msdf_Run up = y > 0 ? run_at(t - 3 * w, n) : no_run;
            msdf_Run down = y < h - 1 ? run_at(t + 3 * w, n) : no_run;
            unsigned after = x + n < w ? texel_sides(t + 3 * n) : 0;
            detect_run(&r, x, &run, &up, &down, before, after);
            before = sides_in_run(&run.sides, run_texels - 1);
        }
    }
}

// A row is read in runs of run_texels texels, each with the runs above and
// below, the tests on bits for the whole run at once: only a texel that
// may clash with a neighbour takes the texel's tests.
size_t msdf_detectClashes(msdf_Clash *clashes, const float *bitmap, int w, int h, double tx,
                          double ty)
{
    size_t cindex = 0;
    // The kept rows read the first rows before any test: an empty bitmap has
    // none.
    if (w <= 0 || h <= 0)
        return 0;
    if (w <= kept_runs * run_texels)
        detect_kept_rows(clashes, &cindex, bitmap, w, h, tx, ty);
    else
        detect_wide_rows(clashes, &cindex, bitmap, w, h, tx, ty);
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
