// Distance field evaluation: windings, the combination of contours at one
// sample point, and the texel pass's sampling and storage.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "msdf_test_support.h"
#include "sampling.h"

namespace {

struct Field {
    AllocLog log;
    msdf_AllocCtx ctx;
    std::vector<msdf_Contour> contours;
    int *windings = nullptr;

    explicit Field(const std::vector<std::vector<msdf_EdgeSegment>> &shape)
    {
        ctx = logging_ctx(&log);
        for (const auto &edges : shape)
            contours.push_back(make_contour(edges, &ctx));
        windings = msdf_windings(contours.data(), contours.size(), &ctx);
    }
    ~Field()
    {
        release_contours(contours, &ctx);
        msdf_release(&ctx, windings);
    }
    msdf_MultiDistance at(float x, float y)
    {
        std::vector<msdf_MultiDistance> scratch(contours.size());
        const float p[2] = {x, y};
        return msdf_sampleDistance(p, contours.data(), contours.size(), windings, scratch.data());
    }
    // Texel pass over a w x h bitmap; returns the stored floats.
    std::vector<float> evaluate(const msdf_Geometry &g, float scale, float range)
    {
        std::vector<float> bitmap(3 * g.w * g.h, -7.0f);
        msdf_MultiDistance *sd = msdf_evaluateField(bitmap.data(), &g, scale, range,
                                                    contours.data(), contours.size(), windings,
                                                    &ctx);
        msdf_release(&ctx, sd);
        return bitmap;
    }
};

const std::vector<Pt> square_cw = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
const std::vector<Pt> square_ccw = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(Windings, SignOfTheShoelaceTotal)
{
    AllocLog log;
    msdf_AllocCtx ctx = logging_ctx(&log);
    std::vector<msdf_Contour> contours = {
        make_contour(polygon(square_cw), &ctx),
        make_contour(polygon(square_ccw), &ctx),
        // Two edges: the points at 0.5 give the lens its area (clockwise).
        make_contour({quad({0, 0}, {1, 1}, {2, 0}), quad({2, 0}, {1, -1}, {0, 0})}, &ctx),
        // Curves count by their start points only: the control point far
        // out at (-5, 0.5) leaves the total that of the triangle (0,0),
        // (0,1), (1,0).
        make_contour({quad({0, 0}, {-5, 0.5f}, {0, 1}), line({0, 1}, {1, 0}),
                      line({1, 0}, {0, 0})},
                     &ctx),
        make_contour({line({0, 0}, {4, 0}), line({4, 0}, {0, 0})}, &ctx),
        make_contour({}, &ctx),
    };
    EXPECT_EQ(msdf_contourArea(&contours[0]), 2.0);
    EXPECT_EQ(msdf_contourArea(&contours[1]), -2.0);
    EXPECT_EQ(msdf_contourArea(&contours[2]), 2.0);
    EXPECT_EQ(msdf_contourArea(&contours[3]), 1.0);
    EXPECT_EQ(msdf_contourArea(&contours[5]), 0.0);
    int *windings = msdf_windings(contours.data(), contours.size(), &ctx);
    const int want[] = {1, -1, 1, 1, 0, 0};
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(windings[i], want[i]) << "contour " << i;
    EXPECT_EQ(log.sizes.back(), 6 * sizeof(int));
    msdf_release(&ctx, windings);
    release_contours(contours, &ctx);
}

TEST(SampleDistance, RingOfTwoContoursCombinesByWinding)
{
    Field ring({polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}),
                polygon({{3, 3}, {7, 3}, {7, 7}, {3, 7}})});
    ASSERT_EQ(ring.windings[0], 1);
    ASSERT_EQ(ring.windings[1], -1);
    struct Case {
        const char *name;
        float x, y;
        double want;
    } cases[] = {
        {"inside the ring", 1, 5, 1},
        {"in the hole, negative case", 5, 5, -2},
        {"outside, the outer square of the other winding", -2, 5, -2},
        {"the hole overrides the outer square", 2.5f, 5, 0.5},
        {"equal distances, the outer square stays", 8.5f, 5, 1.5},
    };
    for (const Case &c : cases) {
        msdf_MultiDistance msd = ring.at(c.x, c.y);
        EXPECT_EQ(msd.r, c.want) << c.name;
        EXPECT_EQ(msd.g, c.want) << c.name;
        EXPECT_EQ(msd.b, c.want) << c.name;
    }

    // The same five points as texels: scale·64 = 2 maps x + translateX
    // = 2, 10, -4, 5, 17 and y + translateY = 10 onto them. With range 1
    // the stored values are 0.5 + distance.
    std::vector<float> bitmap = ring.evaluate(frame(22, 11, -4, 0), 1.0f / 32, 1.0f);
    const int columns[] = {6, 14, 0, 9, 21};
    const float stored[] = {1.5f, -1.5f, -1.5f, 1.0f, 2.0f};
    for (int i = 0; i < 5; i++)
        for (int k = 0; k < 3; k++)  // sample row 10 is storage row 0
            EXPECT_EQ(bitmap[3 * columns[i] + k], stored[i]) << cases[i].name;

    // All edges white: every texel carries one distance in three channels.
    for (size_t t = 0; t < bitmap.size(); t += 3) {
        EXPECT_EQ(bitmap[t], bitmap[t + 1]) << "texel " << t / 3;
        EXPECT_EQ(bitmap[t], bitmap[t + 2]) << "texel " << t / 3;
    }
}

TEST(SampleDistance, CurvedWhiteEdgesGiveEqualChannelsAndColouredOnesDoNot)
{
    // A D shape: a line up and a cubic back down.
    std::vector<msdf_EdgeSegment> d = {line({0, 0}, {0, 4}), cubic({0, 4}, {3, 4}, {3, 0}, {0, 0})};
    Field white({d});
    d[0].color = msdf_edgeColor_cyan;
    d[1].color = msdf_edgeColor_yellow;
    Field coloured({d});
    // Black edges never enter a channel.
    d[0].color = msdf_edgeColor_black;
    d[1].color = msdf_edgeColor_white;
    Field half_black({d});
    int differing = 0;
    for (float y = -1; y <= 5; y += 0.5f)
        for (float x = -1; x <= 3; x += 0.5f) {
            msdf_MultiDistance w = white.at(x, y);
            EXPECT_EQ(w.r, w.g) << x << ", " << y;
            EXPECT_EQ(w.r, w.b) << x << ", " << y;
            msdf_MultiDistance c = coloured.at(x, y);
            differing += c.r != c.b;
            msdf_MultiDistance h = half_black.at(x, y);
            float curve_only[2] = {x, y};
            double param;
            msdf_signedDistance sd = msdf_cubicDist(&d[1], curve_only, &param);
            msdf_distToPseudo(&sd, curve_only, param, &d[1]);
            EXPECT_EQ(h.r, sd.dist) << x << ", " << y;
        }
    EXPECT_GT(differing, 0);
}

TEST(SampleDistance, EqualPositiveAndNegativeNearestGoToThePositiveCase)
{
    // (1, 5) lies 1 inside the clockwise square and 1 inside the
    // counter-clockwise bar. The positive case takes it but finds no
    // clockwise contour strictly nearer than the bar, so the bar, the
    // contour of the other winding, gives the result: -1.
    Field f({polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}),
             polygon({{-5, 4}, {5, 4}, {5, 6}, {-5, 6}})});
    ASSERT_EQ(f.windings[0], 1);
    ASSERT_EQ(f.windings[1], -1);
    EXPECT_EQ(f.at(1, 5).r, -1.0);
    EXPECT_EQ(f.at(1, 5).med, -1.0);
}

TEST(SampleDistance, ChannelsComeFromTheWholeShapeWhenItsMedianAgrees)
{
    // At (5, 2) the square decides (red and blue 2 from its bottom edge,
    // green 5 from its sides), but the nearest green edge of the whole shape
    // is the all-green small square's bottom, 3 away outside it.
    std::vector<msdf_EdgeSegment> square = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    const int colors[] = {msdf_edgeColor_cyan, msdf_edgeColor_magenta, msdf_edgeColor_yellow,
                          msdf_edgeColor_magenta};
    for (int i = 0; i < 4; i++)
        square[i].color = colors[i];
    std::vector<msdf_EdgeSegment> green = polygon({{4, 5}, {4, 7}, {6, 7}, {6, 5}});
    for (msdf_EdgeSegment &e : green)
        e.color = msdf_edgeColor_green;
    Field f({square, green});
    msdf_MultiDistance msd = f.at(5, 2);
    EXPECT_EQ(msd.r, 2.0);
    EXPECT_EQ(msd.g, -3.0);
    EXPECT_EQ(msd.b, 2.0);
    EXPECT_EQ(msd.med, 2.0);
}

TEST(SampleDistance, ContoursWithoutWindingLeaveTheSentinels)
{
    // A contour of zero area and an empty one.
    Field flat({{line({0, 0}, {4, 0}), line({4, 0}, {0, 0})}, {}});
    ASSERT_EQ(flat.windings[0], 0);
    ASSERT_EQ(flat.windings[1], 0);
    std::vector<float> bitmap = flat.evaluate(frame(3, 2, -1, -1), 1.0f / 64, 0.0625f);
    const float sentinel = 0.5f + (float)-1e24 * 16.0f;
    for (float v : bitmap)
        EXPECT_EQ(v, sentinel);

    std::vector<msdf_MultiDistance> sd(2);
    const float p[2] = {1, 1};
    msdf_sampleDistance(p, flat.contours.data(), 2, flat.windings, sd.data());
    EXPECT_EQ(sd[1].r, -1e24);
    EXPECT_EQ(sd[1].g, -1e24);
    EXPECT_EQ(sd[1].b, -1e24);
    EXPECT_EQ(sd[1].med, -1e24);
}

TEST(SampleDistance, ReversedContourNegatesTheDistance)
{
    Field cw({polygon({{0, 0}, {0, 4}, {4, 4}, {4, 0}})});
    Field ccw({polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}})});
    EXPECT_EQ(cw.windings[0], 1);
    EXPECT_EQ(ccw.windings[0], -1);
    for (Pt p : std::vector<Pt>{{1, 2}, {2, 2}, {-1, 2}, {5, 5}, {3.5f, 0.5f}}) {
        EXPECT_DOUBLE_EQ(cw.at(p.x, p.y).r, -ccw.at(p.x, p.y).r) << p.x << ", " << p.y;
    }
    EXPECT_EQ(cw.at(2, 1).r, 1.0);
    EXPECT_EQ(cw.at(-1, 2).r, -1.0);
}

TEST(TexelPass, SamplesWholeTexelPositionsAndStoresTheTopRowFirst)
{
    // Square from (0,0) to (4,4); scale·64 = 1, so texel (x, y) samples
    // (x - 2, y - 2).
    Field square({polygon({{0, 0}, {0, 4}, {4, 4}, {4, 0}})});
    const int w = 8, h = 9;
    std::vector<float> bitmap = square.evaluate(frame(w, h, -2, -2), 1.0f / 64, 0.5f);
    auto stored = [&](const std::vector<float> &b, int x, int row) { return b[3 * (row * w + x)]; };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double d = square.at((float)(x - 2), (float)(y - 2)).r;
            EXPECT_EQ(stored(bitmap, x, h - 1 - y), 0.5f + (float)d * 2.0f) << x << ", " << y;
        }
    // Texel (4, 3) samples (2, 1), one unit inside the bottom edge:
    // 0.5 + 1 / 0.5, in storage row h - 1 - 3.
    EXPECT_EQ(stored(bitmap, 4, h - 1 - 3), 2.5f);

    // A box with iy0 > iy1 keeps the rows unflipped.
    std::vector<float> unflipped = square.evaluate(frame(w, h, -2, -2, true), 1.0f / 64, 0.5f);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            EXPECT_EQ(stored(unflipped, x, y), stored(bitmap, x, h - 1 - y));
}

// The store narrows each channel to float, then scales and offsets it, each
// channel on its own: distinct channels catch a swap, values that round on
// narrowing or overflow catch a wrong order, and the float after the texel
// must stay as it was (the last texel of a bitmap has nothing after it).
TEST(TexelPass, StoreNarrowsScalesAndOffsetsEachChannelAlone)
{
    struct Case {
        double r, g, b;
        float invRange;
    };
    const Case cases[] = {
        {1.0 / 3, -2.0 / 3, 0.1, 0.25f},
        {1.0 + 0x1p-30, -1.0 - 0x1p-25, 0x1p-60, 3.0f},
        {-1e24, -1e24, 7.5, 1.0f / 6},
        {1e39, -1e39, -0.0, 0.5f},
        {0.0, -0.0, 1e-45, 1e30f},
        {123456.789, -0.3, 2.0 / 7, 0.0625f},
    };
    for (const Case &c : cases) {
        const msdf_MultiDistance msd = {c.r, c.g, c.b, 0.0};
        float texel[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
        msdf_storeTexel(texel, &msd, c.invRange);
        const float expected[4] = {0.5f + (float)c.r * c.invRange, 0.5f + (float)c.g * c.invRange,
                                   0.5f + (float)c.b * c.invRange, -7.0f};
        EXPECT_EQ(memcmp(texel, expected, sizeof texel), 0)
            << c.r << " " << c.g << " " << c.b << " / " << c.invRange << ": " << texel[0] << " "
            << texel[1] << " " << texel[2] << " " << texel[3];
    }
}

}  // namespace
