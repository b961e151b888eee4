// Clash detection and correction: the clash test, neighbours and borders,
// the order of the clash list and the median correction.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "msdf_test_support.h"

namespace {

typedef std::vector<float> Texel;

struct ClashCase {
    const char *name;
    Texel a, b;
    double threshold;
    int a_to_b, b_to_a;
};

TEST(PixelClash, TwoFlippingChannelsFarApartAndTheRemainingOneDecides)
{
    const ClashCase cases[] = {
        {"channels 0 and 2 flip, channel 1 ties", {0.9f, 0.9f, 0.1f}, {0.1f, 0.9f, 0.9f}, 0.5, 1, 1},
        {"remaining channel farther from 0.5 in a", {0.9f, 0.95f, 0.1f}, {0.1f, 0.8f, 0.9f}, 0.5, 1, 0},
        {"channels 1 and 2 flip", {0.9f, 0.9f, 0.1f}, {0.9f, 0.1f, 0.9f}, 0.5, 1, 1},
        {"different majority sides", {0.9f, 0.9f, 0.1f}, {0.1f, 0.1f, 0.9f}, 0.5, 0, 0},
        {"all three above in a", {0.9f, 0.9f, 0.9f}, {0.1f, 0.9f, 0.9f}, 0.1, 0, 0},
        {"all three below in b", {0.1f, 0.1f, 0.9f}, {0.1f, 0.1f, 0.1f}, 0.1, 0, 0},
        {"both differences under the threshold", {0.7f, 0.6f, 0.3f}, {0.3f, 0.6f, 0.7f}, 0.5, 0, 0},
        {"differences exactly at the threshold", {0.75f, 0.6f, 0.25f}, {0.25f, 0.6f, 0.75f}, 0.5, 1, 1},
        {"the same pair under a lower threshold", {0.7f, 0.6f, 0.3f}, {0.3f, 0.6f, 0.7f}, 0.3, 1, 1},
        {"one difference under the threshold", {0.9f, 0.6f, 0.3f}, {0.1f, 0.6f, 0.7f}, 0.5, 0, 0},
        {"just below 0.5 flips", {0.9f, 0.9f, 0.49f}, {0.1f, 0.9f, 0.9f}, 0.3, 1, 1},
        {"exactly 0.5 never flips", {0.9f, 0.9f, 0.5f}, {0.1f, 0.9f, 0.9f}, 0.3, 0, 0},
        {"two channels at 0.5", {0.5f, 0.5f, 0.9f}, {0.9f, 0.1f, 0.1f}, 0.1, 0, 0},
    };
    for (const ClashCase &c : cases) {
        EXPECT_EQ(msdf_pixelClash(c.a.data(), c.b.data(), c.threshold), c.a_to_b) << c.name;
        EXPECT_EQ(msdf_pixelClash(c.b.data(), c.a.data(), c.threshold), c.b_to_a) << c.name;
    }
}

const Texel inside = {0.9f, 0.9f, 0.9f};
const Texel clash_a = {0.9f, 0.95f, 0.1f}, clash_b = {0.1f, 0.8f, 0.9f};
const Texel mutual_a = {0.9f, 0.9f, 0.1f}, mutual_b = {0.1f, 0.9f, 0.9f};

// Rows of texels, storage row 0 first.
std::vector<float> bitmap_of(const std::vector<std::vector<Texel>> &rows)
{
    std::vector<float> b;
    for (const auto &row : rows)
        for (const Texel &t : row)
            b.insert(b.end(), t.begin(), t.end());
    return b;
}

std::vector<std::pair<int, int>> detect(const std::vector<float> &bitmap, int w, int h)
{
    std::vector<msdf_Clash> clashes(w * h);
    size_t n = msdf_detectClashes(clashes.data(), bitmap.data(), w, h, 0.5, 0.5);
    std::vector<std::pair<int, int>> found;
    for (size_t i = 0; i < n; i++)
        found.push_back({clashes[i].x, clashes[i].y});
    return found;
}

typedef std::vector<std::pair<int, int>> Found;

TEST(DetectClashes, ComparesOnlyTheFourNeighboursInsideTheBitmap)
{
    EXPECT_EQ(detect(bitmap_of({{mutual_a}}), 1, 1), Found{});
    EXPECT_EQ(detect(bitmap_of({{mutual_a, mutual_b}}), 2, 1), (Found{{0, 0}, {1, 0}}));
    EXPECT_EQ(detect(bitmap_of({{clash_a}, {clash_b}}), 1, 2), (Found{{0, 0}}));
    EXPECT_EQ(detect(bitmap_of({{clash_b}, {clash_a}}), 1, 2), (Found{{0, 1}}));
    // (1, 0) and (0, 1) lie side by side in memory but are not neighbours.
    EXPECT_EQ(detect(bitmap_of({{inside, mutual_a}, {mutual_b, inside}}), 2, 2), Found{});
    // Neither is a diagonal.
    EXPECT_EQ(detect(bitmap_of({{mutual_a, inside}, {inside, mutual_b}}), 2, 2), Found{});
}

TEST(DetectClashes, RecordsInStorageOrderBeforeAnyTexelIsCorrected)
{
    std::vector<float> bitmap = bitmap_of({
        {mutual_a, mutual_b, inside},
        {inside, clash_a, inside},
    });
    // Each of the mutual pair clashes with the other; clash_a clashes with
    // mutual_b above it, not the other way round. Correcting a texel as soon
    // as it is found would hide the later two.
    const Found want = {{0, 0}, {1, 0}, {1, 1}};
    EXPECT_EQ(detect(bitmap, 3, 2), want);

    std::vector<float> before = bitmap;
    std::vector<msdf_Clash> clashes(6);
    size_t n = msdf_detectClashes(clashes.data(), bitmap.data(), 3, 2, 0.5, 0.5);
    msdf_medianClashes(bitmap.data(), 3, clashes.data(), n);
    for (int t = 0; t < 6; t++) {
        bool recorded = t == 0 || t == 1 || t == 4;
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(bitmap[3 * t + k], recorded ? 0.9f : before[3 * t + k]) << "texel " << t;
    }
}

// What the pair test finds against each neighbour, the columns' threshold
// across and the rows' up and down, in storage order.
Found pair_test_clashes(const std::vector<float> &bitmap, int w, int h, double tx, double ty)
{
    Found want;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float *t = &bitmap[3 * (y * w + x)];
            if ((x > 0 && msdf_pixelClash(t, t - 3, tx)) ||
                (x < w - 1 && msdf_pixelClash(t, t + 3, tx)) ||
                (y > 0 && msdf_pixelClash(t, t - 3 * w, ty)) ||
                (y < h - 1 && msdf_pixelClash(t, t + 3 * w, ty)))
                want.push_back({x, y});
        }
    return want;
}

Found detected_clashes(const std::vector<float> &bitmap, int w, int h, double tx, double ty)
{
    std::vector<msdf_Clash> clashes(w * h);
    size_t n = msdf_detectClashes(clashes.data(), bitmap.data(), w, h, tx, ty);
    Found got;
    for (size_t i = 0; i < n; i++)
        got.push_back({clashes[i].x, clashes[i].y});
    return got;
}

// The detection's shortcuts (a texel with every channel on one side is
// skipped, the rest test their side once) find what the pair test finds
// against each neighbour.
TEST(DetectClashes, FindsWhatThePairTestFindsAgainstEveryNeighbour)
{
    const float values[] = {0.1f, 0.25f, 0.3f, 0.49f, 0.5f, 0.7f, 0.75f, 0.9f};
    const double tx = 0.3, ty = 0.5;
    const int w = 9, h = 7;
    uint32_t state = 7;
    int found = 0;
    for (int round = 0; round < 40; round++) {
        std::vector<float> bitmap(3 * w * h);
        for (float &v : bitmap) {
            state = state * 1664525u + 1013904223u;
            v = values[state >> 29];
        }
        Found want = pair_test_clashes(bitmap, w, h, tx, ty);
        EXPECT_EQ(detected_clashes(bitmap, w, h, tx, ty), want) << "round " << round;
        found += (int)want.size();
    }
    EXPECT_GT(found, 0) << "the fields hold clashes";
}

// The detection reads a row in runs of texels: clashes at a run's first and
// last texel, against the texels before and after it, above and below, in
// the short run that ends a row, and with NaN channels, among texels that
// mostly lie on one side, at every width from a lone column to several
// runs and at widths past those whose runs it keeps.
TEST(DetectClashes, FindsThePairTestsClashesAcrossRunsAndRowEnds)
{
    const Texel one_sided[] = {{0.9f, 0.9f, 0.9f}, {0.1f, 0.1f, 0.1f}, {0.8f, 0.7f, 0.9f}};
    const Texel mixed[] = {mutual_a, mutual_b, clash_a, clash_b, {0.9f, 0.1f, 0.9f},
                           {0.1f, 0.9f, 0.1f}, {0.5f, 0.9f, 0.1f}, {NAN, 0.9f, 0.1f}};
    const double tx = 0.3, ty = 0.4;
    // Narrow rows, and rows either side of 512 texels: the widest whose
    // runs the detection keeps from row to row, and wider ones it reads
    // again.
    std::vector<int> widths;
    for (int w = 1; w <= 13; w++)
        widths.push_back(w);
    for (int w : {509, 512, 513, 515, 520})
        widths.push_back(w);
    uint32_t state = 11;
    int found = 0;
    for (int w : widths)
        for (int h = 1; h <= 4; h++)
            for (int round = 0; round < (w < 100 ? 6 : 1); round++) {
                std::vector<float> bitmap;
                for (int i = 0; i < w * h; i++) {
                    state = state * 1664525u + 1013904223u;
                    const Texel &t = state >> 30 ? one_sided[(state >> 16) % 3]
                                                 : mixed[(state >> 16) % 8];
                    bitmap.insert(bitmap.end(), t.begin(), t.end());
                }
                Found want = pair_test_clashes(bitmap, w, h, tx, ty);
                EXPECT_EQ(detected_clashes(bitmap, w, h, tx, ty), want)
                    << w << " x " << h << ", round " << round;
                found += (int)want.size();
            }
    EXPECT_GT(found, 100) << "the fields hold clashes";
}

// A bitmap with no rows or no columns has no texel to read: the detection
// reads none of the (here one-float) storage behind it, whatever the other
// side's size, on both the kept-rows and the wide-rows paths.
TEST(DetectClashes, EmptyBitmapsReadNothing)
{
    const int sizes[][2] = {{8, 0}, {0, 8}, {0, 0}, {600, 0}, {-4, 3}, {3, -4}};
    for (const auto &size : sizes) {
        std::vector<float> storage(1, 0.5f);
        msdf_Clash clash;
        EXPECT_EQ(msdf_detectClashes(&clash, storage.data(), size[0], size[1], 0.3, 0.4), 0u)
            << size[0] << " x " << size[1];
    }
}

TEST(CorrectClashes, ThresholdComesFromScaleTimesRangeAndTheListIsReleased)
{
    // Flipping channels 0.4 apart: a clash when 0.02 / (scale · range) is
    // 0.25, none when it is 0.5.
    const Texel a = {0.7f, 0.6f, 0.3f}, b = {0.3f, 0.6f, 0.7f};
    struct {
        float scale;
        bool clashes;
    } cases[] = {{1.28f, true}, {0.64f, false}};
    for (auto c : cases) {
        AllocLog log;
        msdf_AllocCtx ctx = logging_ctx(&log);
        std::vector<float> bitmap = bitmap_of({{a, b, inside}});
        msdf_correctClashes(bitmap.data(), 3, 1, c.scale, 0.0625f, &ctx);
        EXPECT_EQ(bitmap[0] == bitmap[2], c.clashes) << c.scale;
        EXPECT_EQ(bitmap[3] == bitmap[5], c.clashes) << c.scale;
        ASSERT_EQ(log.sizes.size(), 1u);
        EXPECT_EQ(log.sizes[0], 3 * sizeof(msdf_Clash));
        EXPECT_EQ(log.released, std::vector<int>{0});
    }

    // Without a free function the list stays with the context.
    AllocLog log;
    msdf_AllocCtx keep = {log_alloc, nullptr, &log};
    std::vector<float> bitmap = bitmap_of({{a, b}});
    msdf_correctClashes(bitmap.data(), 2, 1, 1.28f, 0.0625f, &keep);
    EXPECT_EQ(live_count(log), 1);
    free_live_blocks(&log);
}

}  // namespace
