// An independent check of the field as a whole: for every printable ASCII
// glyph of a TrueType and of a CFF font, at the atlas's parameters, every
// texel at least one texel's width away from the outline must have its
// median channel above 0.5 exactly when its sample point lies inside the
// outline. Inside is decided here by nonzero winding over the glyph's own
// outline, curves flattened into short lines, with nothing from the
// generator but its output.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "msdf.h"

namespace {

// Compares generated distance fields with a second, simpler reading of the same glyphs. For each
// character the outline becomes polylines through flatten, distance_to_outline drops the texels
// too close to an edge to judge, and inside gives the expected answer for the others. Mismatches
// are gathered as Texel values over the whole font and only then held against the font's known
// list, in both directions. Outline, sample points and distances share font units.
const int border = 4;
const float pixel_height = 32.0f;
const float range = 2.0f / 32.0f;
const int curve_steps = 64;

struct P {
    double x, y;
};
typedef std::vector<P> Polyline;

// The outline in font units, one closed polyline per contour.
std::vector<Polyline> flatten(const stbtt_vertex *v, int n)
{
    std::vector<Polyline> contours;
    // A vertex holds its end and control points but not its start, so cur carries the previous end
    // forward. The outline has to open with a move, because the other types append to
    // contours.back().
    P cur = {0, 0};
    for (int i = 0; i < n; i++) {
        P end = {(double)v[i].x, (double)v[i].y};
        if (v[i].type == STBTT_vmove) {
            contours.push_back({end});
        } else if (v[i].type == STBTT_vline) {
            contours.back().push_back(end);
        } else if (v[i].type == STBTT_vcurve) {
            P c = {(double)v[i].cx, (double)v[i].cy};
            // Starts at 1 because the curve's first point is already in the polyline; the last
            // step has t = 1 and lands on end. From (0, 0) over control (32, 64) to (64, 0), s =
            // 32 gives (32, 32).
            for (int s = 1; s <= curve_steps; s++) {
                double t = (double)s / curve_steps, u = 1 - t;
                contours.back().push_back({u * u * cur.x + 2 * u * t * c.x + t * t * end.x,
                                           u * u * cur.y + 2 * u * t * c.y + t * t * end.y});
            }
        } else if (v[i].type == STBTT_vcubic) {
            P c1 = {(double)v[i].cx, (double)v[i].cy}, c2 = {(double)v[i].cx1, (double)v[i].cy1};
            for (int s = 1; s <= curve_steps; s++) {
                double t = (double)s / curve_steps, u = 1 - t;
                double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                contours.back().push_back({a * cur.x + b * c1.x + c * c2.x + d * end.x,
                                           a * cur.y + b * c1.y + c * c2.y + d * end.y});
            }
        }
        cur = end;
    }
    return contours;
}

// Nonzero winding: signed crossings of the ray towards +x.
bool inside(const std::vector<Polyline> &outline, P p)
{
    int winding = 0;
    for (const Polyline &c : outline)
        for (size_t i = 0; i < c.size(); i++) {
            P a = c[i], b = c[(i + 1) % c.size()];
            double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            // An edge includes its lower end but not its upper one, so an outline crossing the ray
            // at a shared vertex counts once and a horizontal edge never does. The sign of side
            // tells whether the edge lies to the right of p: going up from (10, 0) to (10, 10)
            // with p at (0, 5), side is 100 and winding rises by one.
            if (a.y <= p.y && b.y > p.y && side > 0)
                winding++;
            else if (a.y > p.y && b.y <= p.y && side < 0)
                winding--;
        }
    return winding != 0;
}

double distance_to_outline(const std::vector<Polyline> &outline, P p)
{
    double best = INFINITY;
    for (const Polyline &c : outline)
        for (size_t i = 0; i < c.size(); i++) {
            P a = c[i], b = c[(i + 1) % c.size()];
            double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            // Projects p onto the segment, then clamps to its ends: for (0, 0) to (10, 0) and p at
            // (13, 4), t is 1.3, becomes 1, and the distance is 5. A zero-length segment counts as
            // its one point.
            double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            best = fmin(best, hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
        }
    return best;
}

double median3(double a, double b, double c)
{
    return fmax(fmin(a, b), fmin(fmax(a, b), c));
}

struct Texel {
    int codepoint, x, row;
    bool operator==(const Texel &o) const
    {
        return codepoint == o.codepoint && x == o.x && row == o.row;
    }
};

struct OracleFont {
    const char *name;
    const char *path;
    std::vector<Texel> known;  // disagreements the algorithm itself makes
};

std::vector<unsigned char> read_file(const char *path)
{
    std::vector<unsigned char> data;
    FILE *f = fopen(path, "rb");
    if (!f)
        return data;
    int ch;
    while ((ch = fgetc(f)) != EOF)
        data.push_back((unsigned char)ch);
    fclose(f);
    return data;
}

void PrintTo(const OracleFont &f, std::ostream *os) { *os << f.name; }

class Oracle : public testing::TestWithParam<OracleFont> {};

TEST_P(Oracle, MedianIsAboveHalfExactlyInsideTheOutline)
{
    const OracleFont &param = GetParam();
    // The font info keeps pointing into these bytes, so data has to outlive its use.
    std::vector<unsigned char> data = read_file(param.path);
    ASSERT_FALSE(data.empty()) << param.path;
    stbtt_fontinfo font;
    ASSERT_TRUE(stbtt_InitFont(&font, data.data(), 0));
    const float scale = stbtt_ScaleForPixelHeight(&font, pixel_height);
    // One texel's width, in font units.
    const double texel = 1.0 / scale;

    std::vector<Texel> disagreements;
    int checked_inside = 0, checked_outside = 0;
    for (int cp = 33; cp <= 126; cp++) {
        int glyph = stbtt_FindGlyphIndex(&font, cp);
        ASSERT_NE(glyph, 0) << (char)cp;
        msdf_Result r;
        ASSERT_EQ(msdf_genGlyph(&r, &font, glyph, border, scale, range, nullptr), 1) << (char)cp;

        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBox(&font, glyph, &x0, &y0, &x1, &y1);
        // The cast cuts towards zero: a left edge at 2.7 pixels gives 2, and less the border of 4
        // column 0 samples pixel -2. A different rounding here would shift the sample points
        // sideways.
        const int translateX = (int)((float)x0 * scale) - border;
        const int translateY = r.yOffset;
        stbtt_vertex *verts;
        int n = stbtt_GetGlyphShape(&font, glyph, &verts);
        std::vector<Polyline> outline = flatten(verts, n);
        stbtt_FreeShape(&font, verts);

        for (int y = 0; y < r.height; y++)
            for (int x = 0; x < r.width; x++) {
                // The field's own sample point, back in font units.
                float sx = (float)(x + translateX) / (scale * 64.0f);
                float sy = (float)(y + translateY) / (scale * 64.0f);
                // The two factors of 64 cancel, leaving pixels divided by scale: at a scale of
                // 1/64, pixel 3 gives sx = 3 and p.x = 192.
                P p = {64.0 * sx, 64.0 * sy};
                if (distance_to_outline(outline, p) < texel)
                    continue;
                // y counts upwards while rows are stored top first, so in a field 40 texels high y
                // = 0 reads row 39.
                int row = r.height - 1 - y;
                const float *t = &r.rgb[3 * (row * r.width + x)];
                bool field_inside = median3(t[0], t[1], t[2]) > 0.5;
                bool oracle_inside = inside(outline, p);
                (oracle_inside ? checked_inside : checked_outside)++;
                if (field_inside != oracle_inside)
                    disagreements.push_back({cp, x, row});
            }
        free(r.rgb);
    }

    // Strokes are a few texels wide: about 1,500 texels lie far enough
    // inside, 36,000 outside.
    EXPECT_GT(checked_inside, 1000);
    // Without these floors the test could pass with nearly every texel skipped as too close.
    EXPECT_GT(checked_outside, 30000);
    for (const Texel &d : disagreements) {
        bool known = false;
        for (const Texel &k : param.known)
            known = known || k == d;
        EXPECT_TRUE(known) << param.name << ": '" << (char)d.codepoint << "' (" << d.codepoint
                           << ") texel " << d.x << ", storage row " << d.row;
    }
    // The list is checked in reverse too, so an entry has to be removed once its texel agrees with
    // the outline.
    for (const Texel &k : param.known) {
        bool seen = false;
        for (const Texel &d : disagreements)
            seen = seen || k == d;
        EXPECT_TRUE(seen) << param.name << ": known exception '" << (char)k.codepoint
                          << "' texel " << k.x << ", " << k.row << " no longer disagrees";
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, Oracle,
                         testing::Values(OracleFont{"DejaVuSansMono", DEJAVU_MONO, {}},
                                         OracleFont{"FreeSansOtf", FREESANS_OTF, {}}),
                         [](const testing::TestParamInfo<OracleFont> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
