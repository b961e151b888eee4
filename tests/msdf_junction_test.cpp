#include <gtest/gtest.h>

#include <math.h>

#include <set>
#include <string>
#include <vector>

#include "font.h"
#include "font_private.h"
#include "junction.h"
#include "msdf_test_support.h"

namespace {

// Texels as shape units: scale * 64 = 1.
const float unit_scale = 1.0f / 64.0f;
const int side = 16;
const float square_low = 0.0f, square_high = 12.0f;  // the square, in sampled pixels
const int frame_offset = -2;                         // column 0 samples x = -2

float square_distance(float x, float y)  // positive inside
{
    float dx = std::min(x - square_low, square_high - x), dy = std::min(y - square_low, square_high - y);
    if (dx >= 0 && dy >= 0)
        return std::min(dx, dy);
    float ox = std::max(0.0f, -dx), oy = std::max(0.0f, -dy);
    return -sqrtf(ox * ox + oy * oy);
}

// A field of the square with all channels equal (no corner needs them to
// differ here); storage row r samples y = side - 1 - r + frame_offset.
std::vector<float> square_field(bool inside_above)
{
    std::vector<float> bitmap(3 * side * side);
    for (int r = 0; r < side; r++)
        for (int x = 0; x < side; x++) {
            float d = square_distance((float)(x + frame_offset), (float)(side - 1 - r + frame_offset));
            for (int c = 0; c < 3; c++)
                bitmap[3 * (r * side + x) + c] = inside_above ? 0.5f + d : 0.5f - d;
        }
    return bitmap;
}

float median_at(const std::vector<float> &b, float fx, float fr)
{
    int x = (int)fx, r = (int)fr;
    float ax = fx - x, ar = fr - r, v[3];
    for (int c = 0; c < 3; c++) {
        auto t = [&](int i, int j) { return b[3 * (j * side + i) + c]; };
        float upper = t(x, r) + (t(x + 1, r) - t(x, r)) * ax;
        float lower = t(x, r + 1) + (t(x + 1, r + 1) - t(x, r + 1)) * ax;
        v[c] = upper + (lower - upper) * ar;
    }
    return std::max(std::min(v[0], v[1]), std::min(std::max(v[0], v[1]), v[2]));
}

class Junction : public testing::TestWithParam<bool> {
protected:
    AllocLog log;
    msdf_AllocCtx ctx = logging_ctx(&log);
    msdf_Geometry g = frame(side, side, frame_offset, frame_offset);
    std::vector<msdf_Contour> contours;

    void SetUp() override
    {
        contours.push_back(make_contour(
            polygon({{square_low, square_low}, {square_low, square_high}, {square_high, square_high},
                     {square_high, square_low}}),
            &ctx));
    }
    void TearDown() override
    {
        release_contours(contours, &ctx);
        EXPECT_EQ(live_count(log), 0);
    }
    void run(std::vector<float> *bitmap, bool inside_above)
    {
        msdf_correctJunctions(bitmap->data(), &g, unit_scale, contours.data(), contours.size(),
                              inside_above, &ctx);
    }
};

// Two neighbours deep inside, each with a different channel far outside:
// between them two channels are outside at once, a hole in the middle of
// the square. One of those two channels is repaired and nothing else moves.
TEST_P(Junction, RepairsOnlyAChannelThatDrawsAHole)
{
    bool inside_above = GetParam();
    std::vector<float> bitmap = square_field(inside_above);
    const int row = 8, a = 7, b = 8;
    float far = inside_above ? -20.0f : 20.0f;
    bitmap[3 * (row * side + a) + 0] = far;
    bitmap[3 * (row * side + b) + 1] = far;
    std::vector<float> before = bitmap;
    ASSERT_NE(median_at(bitmap, 7.5f, 8.0f) > 0.5f, inside_above) << "the fixture draws a hole";

    run(&bitmap, inside_above);

    std::vector<size_t> changed;
    for (size_t i = 0; i < bitmap.size(); i++)
        if (bitmap[i] != before[i])
            changed.push_back(i);
    ASSERT_GE(changed.size(), 1u);
    for (size_t i : changed)
        EXPECT_TRUE(i == 3 * (size_t)(row * side + a) || i == 3 * (size_t)(row * side + b) + 1) << i;
    for (float fx = 6.0f; fx < 9.0f; fx += 0.125f)
        for (float fr = 7.0f; fr < 9.0f; fr += 0.125f)
            EXPECT_EQ(median_at(bitmap, fx, fr) > 0.5f, inside_above) << fx << ", " << fr;
}

// A field that draws no false edge is left as it is, corners included.
TEST_P(Junction, LeavesACleanFieldAlone)
{
    bool inside_above = GetParam();
    std::vector<float> bitmap = square_field(inside_above);
    std::vector<float> before = bitmap;
    run(&bitmap, inside_above);
    EXPECT_EQ(bitmap, before);
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, Junction, testing::Bool());

// A star of 24 points (48 lines, a concave junction at every inner point)
// and its field, as the pass receives it: many cells to test and repair.
struct StarGlyph {
    static const int star_side = 30;
    Shape shape;
    msdf_Geometry g = frame(star_side, star_side, -star_side / 2, -star_side / 2);
    std::vector<float> field = std::vector<float>(3 * star_side * star_side);

    static std::vector<Pt> star_points()
    {
        std::vector<Pt> pts;
        const int tips = 24;
        for (int k = 0; k < 2 * tips; k++) {
            double angle = -M_PI * k / tips, radius = k % 2 ? 5.0 : 13.0;
            pts.push_back({(float)(radius * cos(angle)), (float)(radius * sin(angle))});
        }
        return pts;
    }
    StarGlyph() : shape({polygon(star_points())}, true)
    {
        msdf_release(&shape.ctx, msdf_evaluateField(field.data(), &g, unit_scale, 4.0f, shape.contours.data(),
                                                     shape.contours.size(), shape.windings, &shape.ctx));
    }
    // The pass within budget on a copy of the field; *finished its answer.
    std::vector<float> corrected(uint64_t budget, uint64_t *work, int *finished)
    {
        std::vector<float> bitmap = field;
        AllocLog pass_log;
        msdf_AllocCtx pass_ctx = logging_ctx(&pass_log);
        *finished = msdf_correctJunctionsWithin(bitmap.data(), &g, unit_scale, shape.contours.data(),
                                                shape.contours.size(), 1, &pass_ctx, budget, work);
        EXPECT_EQ(live_count(pass_log), 0) << "budget " << budget;
        return bitmap;
    }
};

// Past its budget the pass stops where it is: the same field on every run,
// every value finite, no block kept; with no budget at all the field stage's
// own; with exactly the work the whole pass counts, the whole pass.
TEST(JunctionBudget, StopsWithTheSameFiniteFieldOnEveryRun)
{
    StarGlyph star;
    uint64_t whole_work = 0;
    int finished = 0;
    std::vector<float> whole = star.corrected(msdf_workLimit, &whole_work, &finished);
    ASSERT_EQ(finished, 1);
    ASSERT_NE(whole, star.field) << "the star must need repairs";

    for (uint64_t budget : {(uint64_t)0, whole_work / 8, whole_work / 2, whole_work - 1}) {
        uint64_t work = 0, again_work = 0;
        int again_finished = 1;
        std::vector<float> stopped = star.corrected(budget, &work, &finished);
        std::vector<float> again = star.corrected(budget, &again_work, &again_finished);
        EXPECT_EQ(finished, 0) << budget;
        EXPECT_GT(work, budget);
        EXPECT_EQ(stopped, again) << budget;
        EXPECT_EQ(work, again_work);
        for (float v : stopped)
            ASSERT_TRUE(std::isfinite(v)) << budget;
        if (budget == 0) {
            EXPECT_EQ(stopped, star.field);
        }
    }
    uint64_t work = 0;
    EXPECT_EQ(star.corrected(whole_work, &work, &finished), whole);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(work, whole_work);
}

// Every font of the fixtures (hand-made broken ones and fuzz findings, the
// two that timed out in junction correction among them) in an atlas with
// the quality preset: every printable glyph's corrected field holds finite
// values only, and every block goes back (the sanitizer builds check it).
TEST(JunctionEntry, EveryFixtureFontGivesFiniteCorrectedFields)
{
    const std::string folder = TESTS_DIR "/fixtures/";
    std::set<std::string> loaded;
    for (const std::string &name : font_file_names(folder)) {
        font_atlas *at = font_init();
        font_options quality;
        font_options_quality(&quality);
        ASSERT_EQ(font_set_options(at, &quality), 0);
        if (font_load_file(at, (folder + name).c_str()) == FONT_OK) {
            loaded.insert(name);
            for (unsigned int code = 0x21; code <= 0x7E; code++) {
                msdf_Result field;
                if (!font_generate(at, code, &field))
                    continue;
                for (int i = 0; i < 3 * field.width * field.height; i++)
                    ASSERT_TRUE(std::isfinite(field.rgb[i])) << name << " code " << code;
                at->priv.ctx.free(field.rgb, at->priv.ctx.ctx);
            }
        }
        font_free(at);
    }
    EXPECT_EQ(loaded.count("timeout-junction-correction-quality.otf"), 1u);
    EXPECT_EQ(loaded.count("timeout-bake-quality-16px.otf"), 1u);
}

TEST(JunctionEntry, ClashPassGivesTheDefaultFieldBitForBit)
{
    static unsigned char file[1 << 20];
    FILE *f = fopen(DEJAVU_SANS, "rb");
    ASSERT_NE(f, nullptr);
    size_t n = fread(file, 1, sizeof file, f);
    fclose(f);
    ASSERT_GT(n, 0u);
    stbtt_fontinfo font;
    ASSERT_TRUE(stbtt_InitFont(&font, file, 0));
    float scale = stbtt_ScaleForPixelHeight(&font, 32.0f);
    for (int code : {'$', '#', '8', 'm'}) {
        int idx = stbtt_FindGlyphIndex(&font, code);
        msdf_Result plain = {}, hooked = {};
        ASSERT_EQ(msdf_genGlyph(&plain, &font, idx, 4, scale, 0.0625f, nullptr), 1);
        ASSERT_EQ(msdf_genGlyphCorrected(&hooked, &font, idx, 4, scale, 0.0625f, nullptr, msdf_clashPass), 1);
        ASSERT_EQ(plain.width, hooked.width);
        ASSERT_EQ(plain.height, hooked.height);
        EXPECT_EQ(memcmp(plain.rgb, hooked.rgb, 3 * sizeof(float) * plain.width * plain.height), 0) << (char)code;
        free(plain.rgb);
        free(hooked.rgb);
    }
}

}  // namespace
