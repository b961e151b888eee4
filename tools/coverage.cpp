/*
 * Collects contours as polylines and turns them into per-pixel coverage. Each contour has to be
 * begun before lines or curves are added, because a curve takes the last stored point as its
 * start. Rendering walks the edges once to file their crossings by sub-row, then sorts and sweeps
 * each sub-row, and add_run spreads every inside stretch over the pixels of its row. The caller's
 * outline is the only state that passes between the calls.
 */
#include "coverage.h"

#include <math.h>

#include <algorithm>

void coverage_begin_contour(coverage_outline *o, coverage_point at)
{
    // The index is taken before the push, so that it names the contour's own first point.
    o->starts.push_back(o->points.size());
    o->points.push_back(at);
}

void coverage_line(coverage_outline *o, coverage_point to)
{
    o->points.push_back(to);
}

// Pieces so that no piece of the control polygon is longer than max_piece.
static int pieces_for(double polygon_length, double max_piece)
{
    // A length of 10 with pieces of 0.3 gives 34. A curve of zero length still gets one piece, and
    // the cap is applied before the cast to int.
    double n = ceil(polygon_length / max_piece);
    return n < 1 ? 1 : n > 65536 ? 65536 : (int)n;
}

static double distance(coverage_point a, coverage_point b)
{
    return hypot(b.x - a.x, b.y - a.y);
}

void coverage_quadratic(coverage_outline *o, coverage_point c, coverage_point end, double max_piece)
{
    // A copy, not a reference: the pushes below may move the vector's storage.
    coverage_point start = o->points.back();
    int n = pieces_for(distance(start, c) + distance(c, end), max_piece);
    // Starts at 1 because the start point is already stored; at k = n, t is exactly 1 and the
    // curve lands on its end point.
    for (int k = 1; k <= n; k++) {
        double t = (double)k / n, s = 1 - t;
        o->points.push_back({s * s * start.x + 2 * s * t * c.x + t * t * end.x,
                             s * s * start.y + 2 * s * t * c.y + t * t * end.y});
    }
}

void coverage_cubic(coverage_outline *o, coverage_point c1, coverage_point c2, coverage_point end,
                    double max_piece)
{
    coverage_point start = o->points.back();
    int n = pieces_for(distance(start, c1) + distance(c1, c2) + distance(c2, end), max_piece);
    for (int k = 1; k <= n; k++) {
        double t = (double)k / n, s = 1 - t;
        // The weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        o->points.push_back({a * start.x + b * c1.x + c * c2.x + d * end.x,
                             a * start.y + b * c1.y + c * c2.y + d * end.y});
    }
}

namespace {

// Direction is 1 where the edge runs towards larger y and -1 otherwise. Crossings with equal x may
// sort either way, since the run between them has no length.
struct crossing {
    double x;
    int direction;
    bool operator<(const crossing &other) const { return x < other.x; }
};

// Adds weight times the length of [x0, x1) that lies in each pixel of row.
void add_run(float *row, int width, double x0, double x1, double weight)
{
    x0 = std::max(x0, 0.0);
    x1 = std::min(x1, (double)width);
    // Written as a negation so that NaN is rejected too, before it reaches the casts to int.
    if (!(x1 > x0))
        return;
    // From 1.25 to 3.5 with weight 0.25, pixel 1 gets 0.1875, pixel 2 gets 0.25 and pixel 3 gets
    // 0.125.
    int i0 = (int)floor(x0), i1 = (int)floor(x1);
    if (i0 == i1) {
        row[i0] += (float)((x1 - x0) * weight);
        return;
    }
    row[i0] += (float)((i0 + 1 - x0) * weight);
    for (int i = i0 + 1; i < i1 && i < width; i++)
        row[i] += (float)weight;
    // A run clipped at the right border has i1 equal to width, one past the row.
    if (i1 < width)
        row[i1] += (float)((x1 - i1) * weight);
}

}  // namespace

std::vector<float> coverage_render(const coverage_outline &o, int width, int height, int sub_rows)
{
    std::vector<float> out((size_t)width * (size_t)height, 0.0f);
    int lines = height * sub_rows;
    std::vector<std::vector<crossing>> at(lines);
    for (size_t k = 0; k < o.starts.size(); k++) {
        size_t first = o.starts[k];
        size_t end = k + 1 < o.starts.size() ? o.starts[k + 1] : o.points.size();
        for (size_t i = first; i < end; i++) {
            // The last point joins back to the first, which closes the contour.
            coverage_point a = o.points[i], b = o.points[i + 1 < end ? i + 1 : first];
            // A horizontal edge crosses no sample line, and would divide by zero below.
            if (a.y == b.y)
                continue;
            int direction = b.y > a.y ? 1 : -1;
            double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
            // Sub-row l samples y = (l + 0.5) / sub_rows; a crossing counts on [lo, hi).
            int l0 = std::max(0, (int)ceil(lo * sub_rows - 0.5));
            // With 4 sub-rows, an edge from y 0.25 to 1.0 meets sub-rows 1 to 3. The half-open
            // range counts a vertex shared by two edges running the same way once.
            int l1 = std::min(lines - 1, (int)ceil(hi * sub_rows - 0.5) - 1);
            for (int l = l0; l <= l1; l++) {
                double y = (l + 0.5) / sub_rows;
                double t = (y - a.y) / (b.y - a.y);
                // The x is not clipped here, because crossings left of the grid still count
                // towards the winding.
                at[l].push_back({a.x + t * (b.x - a.x), direction});
            }
        }
    }
    double weight = 1.0 / sub_rows;
    for (int l = 0; l < lines; l++) {
        std::vector<crossing> &c = at[l];
        std::sort(c.begin(), c.end());
        float *row = &out[(size_t)(l / sub_rows) * (size_t)width];
        int winding = 0;
        for (size_t i = 0; i + 1 < c.size(); i++) {
            // Two overlapping contours of the same direction give windings 1, 2, 1, 0: three
            // adjoining runs, each added once.
            winding += c[i].direction;
            if (winding != 0)
                add_run(row, width, c[i].x, c[i + 1].x, weight);
        }
    }
    // Rounding in the summed weights can push a full pixel slightly above 1.
    for (float &v : out)
        v = std::min(v, 1.0f);
    return out;
}
