#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "coverage.h"

namespace {

void add_box(coverage_outline *o, double x0, double y0, double x1, double y1, bool reversed = false)
{
    coverage_begin_contour(o, {x0, y0});
    if (reversed) {
        coverage_line(o, {x0, y1});
        coverage_line(o, {x1, y1});
        coverage_line(o, {x1, y0});
    } else {
        coverage_line(o, {x1, y0});
        coverage_line(o, {x1, y1});
        coverage_line(o, {x0, y1});
    }
}

double sum(const std::vector<float> &v)
{
    double s = 0;
    for (float x : v)
        s += x;
    return s;
}

// Pixel-exact coverage of a box with fractional sides: exact along x, and
// along y the sub-rows fall on quarter pixels, so y edges on quarters are
// exact too.
TEST(Coverage, BoxCoversExactFractions)
{
    coverage_outline o;
    add_box(&o, 1.25, 0.5, 3.5, 2.25);
    std::vector<float> c = coverage_render(o, 4, 3, 4);
    const float want[3][4] = {{0, 0.375f, 0.5f, 0.25f}, {0, 0.75f, 1, 0.5f}, {0, 0.1875f, 0.25f, 0.125f}};
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(c[j * 4 + i], want[j][i], 1e-6) << i << ", " << j;
}

// Nonzero rule: two boxes of the same direction overlapping count once; a
// box inside another, the other way round, is a hole.
TEST(Coverage, OverlapsCountOnceAndReversedContoursCutHoles)
{
    struct overlap_case {
        bool reversed;
        double area;
    };
    for (overlap_case k : {overlap_case{false, 36.0}, overlap_case{true, 32.0}}) {
        coverage_outline o;
        add_box(&o, 1, 1, 7, 7);
        add_box(&o, 3, 3, 5, 5, k.reversed);
        std::vector<float> c = coverage_render(o, 8, 8, 8);
        EXPECT_NEAR(sum(c), k.area, 1e-4) << k.reversed;
        EXPECT_NEAR(c[4 * 8 + 4], k.reversed ? 0.0f : 1.0f, 1e-6);
        for (float v : c)
            EXPECT_LE(v, 1.0f);
    }
}

// A circle of four cubic quarters and its area, and one of quadratics.
TEST(Coverage, CurvesAreFlattenedFinely)
{
    const double r = 10, cx = 12, cy = 12, k = 0.5522847498 * r;
    coverage_outline o;
    coverage_begin_contour(&o, {cx + r, cy});
    coverage_cubic(&o, {cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}, 0.25);
    coverage_cubic(&o, {cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}, 0.25);
    coverage_cubic(&o, {cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}, 0.25);
    coverage_cubic(&o, {cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}, 0.25);
    EXPECT_NEAR(sum(coverage_render(o, 24, 24, 16)), M_PI * r * r, 0.01 * r * r);

    // A quadratic through (0, 0), control (4, 8), end (8, 0), closed by the
    // base line: area 2/3 of the control triangle, 2/3 * 32.
    coverage_outline q;
    coverage_begin_contour(&q, {0, 0});
    coverage_quadratic(&q, {4, 8}, {8, 0}, 0.1);
    EXPECT_NEAR(sum(coverage_render(q, 8, 8, 32)), 64.0 / 3.0, 0.02);
}

}  // namespace
