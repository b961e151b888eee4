// Exact coverage of a glyph outline on a pixel grid, for measuring how well
// a drawing reproduces it.
//
// The outline is flattened finely into closed polylines (output pixels, y
// down). Each pixel row is cut into sub-rows; on each sub-row the crossings
// of the polylines are sorted and swept with their directions, and every run
// of nonzero winding adds its exact length to the pixels it covers. Coverage
// is thus exact along x, supersampled along y, and follows the nonzero rule,
// so overlapping contours count once.
#ifndef TOOLS_COVERAGE_H
#define TOOLS_COVERAGE_H

#include <stddef.h>

#include <vector>

struct coverage_point {
    double x, y;
};

// Closed polylines: contour k runs from points[starts[k]] to the point before
// the next contour's start (or the last point) and back to its first point.
struct coverage_outline {
    std::vector<coverage_point> points;
    std::vector<size_t> starts;
};

// Starts a contour at a point; lines and curves (added as many short lines)
// continue it from its last point.
void coverage_begin_contour(coverage_outline *o, coverage_point at);
void coverage_line(coverage_outline *o, coverage_point to);
// Quadratic from the last point through control c to end; cubic through c1, c2.
void coverage_quadratic(coverage_outline *o, coverage_point c, coverage_point end,
                        double max_piece);
void coverage_cubic(coverage_outline *o, coverage_point c1, coverage_point c2, coverage_point end,
                    double max_piece);

// Coverage in [0, 1] of every pixel of a width x height grid whose pixel
// (i, j) spans [i, i + 1) x [j, j + 1), row after row, with sub_rows
// sub-rows per pixel row.
std::vector<float> coverage_render(const coverage_outline &o, int width, int height, int sub_rows);

#endif
