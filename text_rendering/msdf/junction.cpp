// Junction correction (see junction.h): truth at the test points of the
// cells that can draw a false edge, then greedy single-channel repairs that
// are kept only when nothing around them gets worse, within a budget of
// work.
//
// Index: drawn side and truth; repairs; the pass.
#include "junction.h"

#include <math.h>
#include <string.h>

#include "junction_outline.h"
#include "stages.h"
#include "vector.h"

// Test points per cell side: a 4 x 4 grid at the centres of its quarters.
enum { points_per_side = 4, points_per_cell = points_per_side * points_per_side };
// A drawn side is wrong only this far (texels) from the outline: nearer,
// the interpolated edge's own small offset is no false edge. The pass runs
// its rounds at each in turn: the wide one first repairs the deep false
// edges, the narrow one then the shallow notches where strokes meet, which
// the wide one cannot see.
static const double tolerance_stages[] = {0.2, 0.08};
// Distances matter only up to the farthest a test point lies from a texel
// centre plus the widest tolerance (texels); the outline answers beyond
// that with this reach.
static const float reach_texels = 1.75f;
// The outline's lists, texels: wide buckets for the centres' distances,
// fine ones for the test points' (asked up to a little past a tolerance),
// bands of rows for the windings.
static const float wide_bucket_texels = 2.0f;
static const float fine_reach_texels = 0.3f, fine_bucket_texels = 1.0f;
static const float band_texels = 1.0f;
// Repair rounds over the cells; each round only removes wrong points.
static const int max_rounds = 4;
// A corner: consecutive edges whose directions turn by more than ~15
// degrees. Cells whose centre lies this near a convex one (texels) keep
// its shape: a repair may not draw more of their test points on the other
// side of the outline.
static const float corner_turn_sine = 0.26f;
static const float corner_radius_texels = 1.5f;
// Work units (stages.h) of one test point drawn (its bilinear median) and
// of one cell looked at near a corner.
enum { work_drawn_point = 16, work_corner_cell = 26 };

// --- Drawn side and truth ----------------------------------------------------

struct junction_frame {
    float *bitmap;
    int w, h;
    int inside_above;
    const msdf_Geometry *g;
    float texels_per_unit;  // shape units to texels
    const msdf_Contour *contours;
    size_t contour_count;
    msdf_JunctionOutline outline;  // its counter holds the pass's work
    uint64_t budget;               // work units; past it the pass stops
    const msdf_AllocCtx *ctx;
    // Per cell (x, y) with y the storage row of its upper texels: the truth
    // at each test point (below).
    signed char *truth;
    float *centre;  // per texel, signed distance to the outline in texels (+ inside)
    unsigned char *near_corner;  // per cell, 1 near a corner of the outline
    unsigned char *settled;      // per texel, 1 while its trials are known to fail
    double tolerance_texels;
};

static bool over_budget(const junction_frame *f)
{
    return f->outline.work > f->budget;
}

static void spend(junction_frame *f, uint64_t units)
{
    f->outline.work += units;
}

static float *texel_at(const junction_frame *f, int x, int y)
{
    return &f->bitmap[3 * ((size_t)y * (size_t)f->w + (size_t)x)];
}

static float test_fraction(int k)
{
    return ((float)k + 0.5f) / (float)points_per_side;
}

// The bilinear median at every test point of cell (x, y), in point order;
// each column's blend along the rows is computed once for its points.
static void drawn_medians(const junction_frame *f, int x, int y, float *medians)
{
    const float *t00 = texel_at(f, x, y), *t10 = texel_at(f, x + 1, y);
    const float *t01 = texel_at(f, x, y + 1), *t11 = texel_at(f, x + 1, y + 1);
    float upper[points_per_side][3], lower[points_per_side][3];
    for (int i = 0; i < points_per_side; i++) {
        float ax = test_fraction(i);
        for (int c = 0; c < 3; c++) {
            upper[i][c] = t00[c] + (t10[c] - t00[c]) * ax;
            lower[i][c] = t01[c] + (t11[c] - t01[c]) * ax;
        }
    }
    for (int j = 0; j < points_per_side; j++) {
        float ay = test_fraction(j);
        for (int i = 0; i < points_per_side; i++) {
            float v[3];
            for (int c = 0; c < 3; c++)
                v[c] = upper[i][c] + (lower[i][c] - upper[i][c]) * ay;
            medians[j * points_per_side + i] = (float)msdf_median(v[0], v[1], v[2]);
        }
    }
}

// Whether a drawn median lies on the inside.
static bool drawn_inside(const junction_frame *f, float median)
{
    return (median > 0.5f) == (f->inside_above != 0);
}

// Distances beyond reach (texels) come out as about the reach; below
// unsigned (texels) the sign is not looked for and comes out positive.
static double signed_distance(junction_frame *f, float column, float row, double reach,
                              double unsigned_below)
{
    const msdf_Geometry *g = f->g;
    // Storage row y samples row h - 1 - y: rows run downwards.
    float px = column + (float)g->translateX, py = (float)(f->h - 1 + g->translateY) - row;
    float p[2] = {px / f->texels_per_unit, py / f->texels_per_unit};
    double distance =
        msdf_junctionDistance(&f->outline, p, reach / f->texels_per_unit) * f->texels_per_unit;
    if (distance < unsigned_below)
        return distance;
    return msdf_junctionInside(&f->outline, p) ? distance : -distance;
}

// The sampled area in shape units (x0, y0, x1, y1), as signed_distance maps
// texels.
static void sampled_area(const junction_frame *f, float *area)
{
    const msdf_Geometry *g = f->g;
    area[0] = (float)g->translateX / f->texels_per_unit;
    area[1] = (float)g->translateY / f->texels_per_unit;
    area[2] = ((float)(f->w - 1) + (float)g->translateX) / f->texels_per_unit;
    area[3] = (float)(f->h - 1 + g->translateY) / f->texels_per_unit;
}

// Marks the cells whose centre lies within the corner radius of a point
// (texel column and storage row).
static void mark_near(junction_frame *f, float column, float row)
{
    int cells_x = f->w - 1, cells_y = f->h - 1;
    float lo_x = fmaxf(floorf(column - 0.5f - corner_radius_texels), 0.0f);
    float hi_x = fminf(ceilf(column - 0.5f + corner_radius_texels), (float)(cells_x - 1));
    float lo_y = fmaxf(floorf(row - 0.5f - corner_radius_texels), 0.0f);
    float hi_y = fminf(ceilf(row - 0.5f + corner_radius_texels), (float)(cells_y - 1));
    // Also false for a NaN point: nothing is marked.
    if (!(lo_x <= hi_x) || !(lo_y <= hi_y))
        return;
    for (int y = (int)lo_y; y <= (int)hi_y; y++)
        for (int x = (int)lo_x; x <= (int)hi_x; x++) {
            spend(f, work_corner_cell);
            if (hypotf((float)x + 0.5f - column, (float)y + 0.5f - row) < corner_radius_texels)
                f->near_corner[(size_t)y * (size_t)cells_x + (size_t)x] = 1;
        }
}

// Marks the cells near each convex sharp turn between consecutive edges of
// a contour.
static void mark_corners(junction_frame *f)
{
    const msdf_Geometry *g = f->g;
    for (size_t c = 0; c < f->contour_count; c++) {
        const msdf_Contour *contour = &f->contours[c];
        for (size_t e = 0; e < contour->edge_count; e++) {
            const msdf_EdgeSegment *edge = &contour->edges[e];
            const msdf_EdgeSegment *next = &contour->edges[(e + 1) % contour->edge_count];
            float a[2], b[2], at[2];
            msdf_direction(a, edge, 1.0);
            msdf_direction(b, next, 0.0);
            float la = msdf_v2Leng(a), lb = msdf_v2Leng(b);
            if (!(la > 0.0f) || !(lb > 0.0f))
                continue;
            float cross = (a[0] * b[1] - a[1] * b[0]) / (la * lb);
            float dot = (a[0] * b[0] + a[1] * b[1]) / (la * lb);
            if (dot > 0.0f && fabsf(cross) <= corner_turn_sine)
                continue;
            // The filled side is on the right of travel (y up) when values
            // above 0.5 lie inside: a right turn is then a convex corner.
            // Concave corners are where strokes meet: repairs stay free there.
            if ((cross < 0.0f) != (f->inside_above != 0))
                continue;
            msdf_point(at, next, 0.0);
            float column = at[0] * f->texels_per_unit - (float)g->translateX;
            float row = (float)(f->h - 1 + g->translateY) - at[1] * f->texels_per_unit;
            spend(f, work_corner_cell);
            mark_near(f, column, row);
        }
    }
}

// Every texel's signed distance; stops at the texel where the work passes
// the budget. A centre nearer than the narrowest tolerance decides no test
// point (each lies farther from it), so its sign is not needed.
static void centre_distances(junction_frame *f)
{
    double narrowest = tolerance_stages[sizeof tolerance_stages / sizeof tolerance_stages[0] - 1];
    for (int y = 0; y < f->h; y++)
        for (int x = 0; x < f->w; x++) {
            if (over_budget(f))
                return;
            f->centre[(size_t)y * f->w + x] =
                (float)signed_distance(f, (float)x, (float)y, reach_texels, narrowest);
        }
}

// How far each test point lies from each of its cell's four texel centres.
struct moved_table {
    double texels[points_per_cell][4];
};

static moved_table moved_distances(void)
{
    moved_table t;
    for (int k = 0; k < points_per_cell; k++)
        for (int corner = 0; corner < 4; corner++) {
            double ax = test_fraction(k % points_per_side), ay = test_fraction(k / points_per_side);
            t.texels[k][corner] = hypot(ax - (corner & 1), ay - (corner >> 1));
        }
    return t;
}

// Asked only up to a little past the tolerance: the answer is only
// compared with it.
static const double point_reach_share = 1.25;

// The truth at a test point: its side of the outline, judged when it lies
// farther from it than the tolerance, near when nearer. A near point's side
// counts only in the cells near a convex corner and is measured only there;
// none once over the budget.
enum {
    truth_none = 0,
    truth_inside = 1,
    truth_outside = -1,
    near_inside = 2,
    near_outside = -2,
    truth_near = 3,  // side not measured
    truth_unset = 4
};

static bool judged(signed char truth)
{
    return truth == truth_inside || truth == truth_outside;
}

// Whether a point of this truth drawn on this side (+1 inside, -1 outside)
// is drawn on the other side of the outline.
static bool off_side(signed char truth, int side)
{
    return truth != truth_none && truth != truth_near && (truth > 0) != (side > 0);
}

// From a texel centre when that one is far enough from the outline to
// decide it (distances change by at most the distance moved), else
// measured.
static signed char point_truth(junction_frame *f, int x, int y, int k)
{
    static const moved_table moved = moved_distances();
    if (over_budget(f))
        return truth_none;
    for (int corner = 0; corner < 4; corner++) {
        int dx = corner & 1, dy = corner >> 1;
        double d = f->centre[(size_t)(y + dy) * f->w + (x + dx)];
        if (fabs(d) - moved.texels[k][corner] >= f->tolerance_texels)
            return d > 0 ? truth_inside : truth_outside;
    }
    float ax = test_fraction(k % points_per_side), ay = test_fraction(k / points_per_side);
    double tolerance = f->tolerance_texels;
    bool corner = f->near_corner[(size_t)y * (size_t)(f->w - 1) + (size_t)x] != 0;
    double d = signed_distance(f, (float)x + ax, (float)y + ay, tolerance * point_reach_share,
                               corner ? 0.0 : tolerance);
    if (fabs(d) < tolerance)
        return !corner ? truth_near : d > 0 ? near_inside : near_outside;
    return d > 0 ? truth_inside : truth_outside;
}

static signed char *cell_truth(junction_frame *f, int x, int y)
{
    signed char *truth = &f->truth[points_per_cell * ((size_t)y * (size_t)(f->w - 1) + (size_t)x)];
    if (truth[0] == truth_unset)
        for (int k = 0; k < points_per_cell; k++)
            truth[k] = point_truth(f, x, y, k);
    return truth;
}

// Test points of cell (x, y) drawn on the wrong side.
static int cell_wrong(junction_frame *f, int x, int y)
{
    if (x < 0 || y < 0 || x >= f->w - 1 || y >= f->h - 1)
        return 0;
    const signed char *truth = cell_truth(f, x, y);
    spend(f, work_drawn_point * points_per_cell);
    float medians[points_per_cell];
    drawn_medians(f, x, y, medians);
    int wrong = 0;
    for (int k = 0; k < points_per_cell; k++)
        wrong += judged(truth[k]) && off_side(truth[k], drawn_inside(f, medians[k]) ? 1 : -1);
    return wrong;
}

static bool unanimous(const float *t)
{
    return (t[0] > 0.5f && t[1] > 0.5f && t[2] > 0.5f) ||
           (t[0] < 0.5f && t[1] < 0.5f && t[2] < 0.5f);
}

// A cell can draw a false edge only where some texel's channels disagree.
static bool cell_suspect(const junction_frame *f, int x, int y)
{
    return !unanimous(texel_at(f, x, y)) || !unanimous(texel_at(f, x + 1, y)) ||
           !unanimous(texel_at(f, x, y + 1)) || !unanimous(texel_at(f, x + 1, y + 1));
}

// --- Repairs ----------------------------------------------------------------

// The test points of the four cells around a texel, as drawn before a
// repair: which are wrong, and how many points of cells near a convex
// corner, near ones included, are drawn on the other side.
struct around_record {
    unsigned char wrong[4 * points_per_cell];
    int corner_off_side;
};

// Wrong points of the four cells around texel (x, y). With record, notes
// them; with before, sets *worse when a point is wrong that was not, or
// more points of the cells near a convex corner are drawn on the other
// side than before (the corner keeps its shape, to the outline itself).
static int around_wrong(junction_frame *f, int x, int y, around_record *record,
                        const around_record *before, bool *worse)
{
    int total = 0, slot = 0, corner_off_side = 0;
    for (int cy = y - 1; cy <= y; cy++)
        for (int cx = x - 1; cx <= x; cx++, slot++) {
            if (cx < 0 || cy < 0 || cx >= f->w - 1 || cy >= f->h - 1)
                continue;
            const signed char *truth = cell_truth(f, cx, cy);
            spend(f, work_drawn_point * points_per_cell);
            bool corner = f->near_corner[(size_t)cy * (size_t)(f->w - 1) + (size_t)cx] != 0;
            float medians[points_per_cell];
            drawn_medians(f, cx, cy, medians);
            for (int k = 0; k < points_per_cell; k++) {
                int at = slot * points_per_cell + k;
                int side = drawn_inside(f, medians[k]) ? 1 : -1;
                unsigned char wrong = judged(truth[k]) && off_side(truth[k], side);
                total += wrong;
                corner_off_side += corner && off_side(truth[k], side);
                if (record)
                    record->wrong[at] = wrong;
                if (before && wrong && !before->wrong[at])
                    *worse = true;
            }
        }
    if (record)
        record->corner_off_side = corner_off_side;
    if (before && corner_off_side > before->corner_off_side)
        *worse = true;
    return total;
}

// What a repair may set a channel of a texel to: the texel's median, or
// the channel mirrored across the outline value (a channel measuring the
// wrong edge often has the right distance with the wrong sign).
enum { repair_choices = 2 };
static float repair_value(const float *t, int c, int choice)
{
    return choice == 0 ? (float)msdf_median(t[0], t[1], t[2]) : 1.0f - t[c];
}

// Tries each channel of texel (x, y) set to each repair value; keeps the
// first that lowers the wrong points around it without making any point
// wrong. A trial during which the budget runs out is undone.
static bool repair_texel(junction_frame *f, int x, int y)
{
    float *t = texel_at(f, x, y);
    around_record before;
    bool unused = false;
    int wrong_before = around_wrong(f, x, y, &before, NULL, &unused);
    for (int choice = 0; choice < repair_choices && !over_budget(f); choice++)
        for (int c = 0; c < 3; c++) {
            float kept = t[c], value = repair_value(t, c, choice);
            if (value == kept)
                continue;
            t[c] = value;
            bool worse = false;
            int wrong_after = around_wrong(f, x, y, NULL, &before, &worse);
            if (!over_budget(f) && !worse && wrong_after < wrong_before)
                return true;
            t[c] = kept;
        }
    return false;
}

// A texel's trials read only the texels next to it: once they failed, they
// fail again until one of those changes.
static void unsettle_around(junction_frame *f, int x, int y)
{
    for (int ny = y - 1; ny <= y + 1; ny++)
        for (int nx = x - 1; nx <= x + 1; nx++)
            if (nx >= 0 && ny >= 0 && nx < f->w && ny < f->h)
                f->settled[(size_t)ny * (size_t)f->w + (size_t)nx] = 0;
}

// One round over the suspect cells that draw wrong points: each tries its
// four texels. Returns whether anything changed.
static bool repair_round(junction_frame *f)
{
    bool changed = false;
    const int corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int y = 0; y + 1 < f->h && !over_budget(f); y++)
        for (int x = 0; x + 1 < f->w && !over_budget(f); x++) {
            unsigned char *settled[4];
            bool all_settled = true;
            for (int k = 0; k < 4; k++) {
                int tx = x + corner[k][0], ty = y + corner[k][1];
                settled[k] = &f->settled[(size_t)ty * (size_t)f->w + (size_t)tx];
                all_settled &= *settled[k] != 0;
            }
            // Nothing to try: the cell need not even be judged.
            if (all_settled || !cell_suspect(f, x, y))
                continue;
            int wrong = cell_wrong(f, x, y);
            for (int k = 0; k < 4 && wrong > 0; k++) {
                if (*settled[k])
                    continue;
                int tx = x + corner[k][0], ty = y + corner[k][1];
                if (repair_texel(f, tx, ty)) {
                    changed = true;
                    unsettle_around(f, tx, ty);
                    wrong = cell_wrong(f, x, y);
                } else {
                    *settled[k] = 1;
                }
            }
        }
    return changed;
}

// --- The pass ---------------------------------------------------------------

static void repair_rounds(junction_frame *f)
{
    size_t cells = (size_t)(f->w - 1) * (size_t)(f->h - 1);
    f->near_corner = (unsigned char *)msdf_obtain(f->ctx, cells);
    memset(f->near_corner, 0, cells);
    f->truth = (signed char *)msdf_obtain(f->ctx, cells * points_per_cell);
    size_t texels = (size_t)f->w * (size_t)f->h;
    f->centre = (float *)msdf_obtain(f->ctx, texels * sizeof(float));
    f->settled = (unsigned char *)msdf_obtain(f->ctx, texels);
    mark_corners(f);
    centre_distances(f);
    for (double tolerance : tolerance_stages) {
        f->tolerance_texels = tolerance;
        memset(f->truth, truth_unset, cells * points_per_cell);
        memset(f->settled, 0, texels);
        for (int round = 0; round < max_rounds && !over_budget(f) && repair_round(f); round++)
            ;
    }
    msdf_release(f->ctx, f->settled);
    msdf_release(f->ctx, f->centre);
    msdf_release(f->ctx, f->truth);
    msdf_release(f->ctx, f->near_corner);
}

int msdf_correctJunctionsWithin(float *bitmap, const msdf_Geometry *g, float scale,
                                const msdf_Contour *contours, size_t contour_count,
                                int inside_above, const msdf_AllocCtx *ctx, uint64_t budget,
                                uint64_t *work)
{
    *work = 0;
    if (g->w < 2 || g->h < 2)
        return 1;
    junction_frame f;
    memset(&f, 0, sizeof f);
    f.bitmap = bitmap;
    f.w = g->w;
    f.h = g->h;
    f.inside_above = inside_above;
    f.g = g;
    f.ctx = ctx;
    f.texels_per_unit = scale * 64.0f;
    f.contours = contours;
    f.contour_count = contour_count;
    f.budget = budget;
    float area[4];
    sampled_area(&f, area);
    float texel = 1.0f / f.texels_per_unit;
    msdf_JunctionGrids grids = {reach_texels * texel, wide_bucket_texels * texel,
                                fine_reach_texels * texel, fine_bucket_texels * texel,
                                band_texels * texel};
    if (msdf_junctionOutline(&f.outline, contours, contour_count, area, &grids, budget, ctx)) {
        repair_rounds(&f);
        *work = f.outline.work;
        msdf_releaseJunctionOutline(&f.outline, ctx);
    } else {
        *work = f.outline.work;
    }
    return *work <= budget;
}

void msdf_correctJunctions(float *bitmap, const msdf_Geometry *g, float scale,
                           const msdf_Contour *contours, size_t contour_count, int inside_above,
                           const msdf_AllocCtx *ctx)
{
    uint64_t work = 0;
    msdf_correctJunctionsWithin(bitmap, g, scale, contours, contour_count, inside_above, ctx,
                                msdf_workLimit, &work);
}
