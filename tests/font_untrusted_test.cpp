// Damaged and hostile font files through font_load and glyph requests: each
// is refused, or loads and leaves the glyphs that would take the reader
// outside the file empty. The files are in tests/fixtures: tiny fonts built
// by make_fixtures.py, each broken in one way, and inputs the fuzz target
// (tests/fuzz) once crashed on.
#include <gtest/gtest.h>


#include <set>
#include <string>
#include <vector>

#include <cmath>
#include <cstring>

#include "font.h"
#include "font_private.h"
#include "msdf_test_support.h"
#include "util.h"

namespace {

const std::string fixtures = TESTS_DIR "/fixtures/";

// The requests the fuzz target makes: printable ASCII and the edges of the
// code space, one of them negative on its way to the reader.
std::vector<unsigned int> requested_codes()
{
    std::vector<unsigned int> codes = {0, 0xFFFF, 0x10FFFF, 0xFFFFFFFF};
    for (unsigned int c = 0x20; c <= 0x7E; c++)
        codes.push_back(c);
    return codes;
}

// A refused atlas goes to no other operation; its file stays in the record.
void release_refused(font_atlas *at)
{
    efree(at->file);
    efree(at);
}

struct outcome {
    bool loads;
    std::set<unsigned int> empty;
    std::set<unsigned int> drawn;
};

// Loads path and requests every code point; every request answers, and
// the glyphs of expected.empty and expected.drawn come out as they say.
void run_font(const std::string &path, const outcome *expected)
{
    SCOPED_TRACE(path);
    font_atlas *at = font_init();
    int loaded = font_load(at, path.c_str());
    if (expected) {
        ASSERT_EQ(loaded, expected->loads ? 0 : -1);
    }
    if (loaded != 0) {
        release_refused(at);
        return;
    }
    for (unsigned int code : requested_codes()) {
        SCOPED_TRACE(code);
        const font_glyph *g = font_get_glyph_texture(at, code);
        ASSERT_NE(g, nullptr);
        if (expected && expected->empty.count(code)) {
            EXPECT_EQ(g->w, 0u);
            EXPECT_EQ(g->h, 0u);
        }
        if (expected && expected->drawn.count(code)) {
            EXPECT_GT(g->w, 0u);
            EXPECT_GT(g->h, 0u);
        }
    }
    font_free(at);
}

const outcome refused = {false, {}, {}};
// A and B are drawn, C (glyph 3) is the broken one.
const outcome c_empty = {true, {'C'}, {'A', 'B'}};

TEST(UntrustedFont, RefusedFiles)
{
    const char *files[] = {
        "empty.ttf", "sfnt-header-only.ttf", "directory-truncated.ttf", "truncated-tail.ttf",
        "not-a-font.ttf", "cmap4-bad-search.ttf", "cmap4-glyph-array-past-end.ttf",
        "cmap-variations-picked.ttf", "loca-past-glyf.ttf", "loca-decreasing.ttf", "hmtx-short.ttf",
        "zero-line-height.ttf", "cff-index-past-end.otf", "cff-bad-offset-size.otf",
        "cff-empty-top-dict-index.otf", "cff-reserved-dict-operand.otf",
        "cff-real-charstrings-offset.otf", "cff-private-past-end.otf", "cid-fdselect-unknown-format.otf",
    };
    for (const char *f : files)
        run_font(fixtures + f, &refused);
}

TEST(UntrustedFont, BrokenGlyphsAreEmptyAndTheOthersDrawn)
{
    const char *files[] = {
        "composite-self.ttf", "composite-cycle.ttf", "composite-matching-points.ttf",
        "composite-deep.ttf", "composite-offset-overflow.ttf", "simple-points-past-end.ttf",
        "simple-instructions-past-end.ttf", "simple-last-point-off-curve.ttf",
        "glyph-header-short.ttf", "glyph-box-huge.ttf", "glyph-box-inverted.ttf",
        "cff-hintmask-past-end.otf", "cff-subroutine-bomb.otf", "cff-glyph-past-charstrings.otf",
        "cff-coordinates-overflow.otf", "cid-font-dict-past-fdarray.otf", "cff-draws-before-move.otf",
    };
    for (const char *f : files)
        run_font(fixtures + f, &c_empty);
    // Format 12 maps B past the glyph count and C to a negative index.
    const outcome past_glyphs = {true, {'B', 'C'}, {'A'}};
    run_font(fixtures + "cmap12-past-glyphs.ttf", &past_glyphs);
}

// The glyph the checks refuse, handed to the generator anyway: both field
// evaluations take the stray leading segment as a contour of its own and
// agree bit for bit, every value finite. The warm-up path answers too.
TEST(UntrustedFont, DrawingBeforeTheFirstMoveReachesNoBlockEnd)
{
    std::vector<unsigned char> data = read_font_bytes((fixtures + "cff-draws-before-move.otf").c_str());
    ASSERT_FALSE(data.empty());
    stbtt_fontinfo font;
    ASSERT_TRUE(stbtt_InitFont(&font, data.data(), 0));
    stbtt_vertex *verts = nullptr;
    int n = stbtt_GetGlyphShape(&font, 3, &verts);
    ASSERT_GT(n, 0);
    EXPECT_NE(verts[0].type, STBTT_vmove) << "the fixture no longer draws before moving";
    free(verts);
    float scale = stbtt_ScaleForPixelHeight(&font, 32.0f);
    std::vector<float> fields[2];
    const msdf_FieldEvaluation evaluations[] = {msdf_fieldCulled, msdf_fieldEveryEdge};
    for (int e = 0; e < 2; e++) {
        msdf_Result r;
        ASSERT_EQ(msdf_genGlyphEvaluating(&r, &font, 3, 4, scale, 2.0f / 32.0f, nullptr, evaluations[e]), 1);
        fields[e].assign(r.rgb, r.rgb + 3 * (size_t)r.width * r.height);
        free(r.rgb);
        for (float v : fields[e])
            ASSERT_TRUE(std::isfinite(v));
    }
    EXPECT_EQ(0, memcmp(fields[0].data(), fields[1].data(), fields[0].size() * sizeof(float)));

    font_atlas *at = font_init();
    ASSERT_EQ(font_load(at, (fixtures + "cff-draws-before-move.otf").c_str()), 0);
    const unsigned int codes[] = {'C', 'A', 'C', 'B'};
    const font_glyph *records[4];
    font_warm_up(at, codes, 4, 2, records);
    EXPECT_EQ(records[0]->w, 0u);
    EXPECT_GT(records[1]->w, 0u);
    font_free(at);
}

// An advance of 40,000 units (glyph 'A') is stored unsigned; the reader
// hands it back negative. Every path reads it forward.
TEST(UntrustedFont, AdvancesOver32767UnitsRunForward)
{
    font_atlas *at = font_init();
    ASSERT_EQ(font_load(at, (fixtures + "hmtx-advance-over-32767.ttf").c_str()), 0);
    float wide = font_glyph_advance(at, 'A'), narrow = font_glyph_advance(at, 'B');
    EXPECT_GT(narrow, 0.0f);
    EXPECT_FLOAT_EQ(wide, narrow * 40000.0f / 600.0f);
    font_text_box box;
    ASSERT_EQ(font_measure(at, "AB", 2, 32.0f, nullptr, &box), 0);
    EXPECT_GT(box.pen_x, wide);
    font_free(at);
}

// The intact fonts the broken ones are made from draw every glyph.
TEST(UntrustedFont, IntactFixturesDrawEveryGlyph)
{
    const outcome three = {true, {' '}, {'A', 'B', 'C'}};
    const outcome two = {true, {' '}, {'A', 'B'}};
    run_font(fixtures + "tiny.ttf", &three);
    run_font(fixtures + "tiny.otf", &two);
    run_font(fixtures + "tiny-cid.otf", &two);
}

// Every font file in the fixtures, those above and fuzz findings alike, is
// refused or answers every request.
TEST(UntrustedFont, EveryFixtureIsRefusedOrAnswers)
{
    int files = 0;
    for (const std::string &name : font_file_names(fixtures)) {
        run_font(fixtures + name, nullptr);
        files++;
    }
    EXPECT_GE(files, 39);
}

}  // namespace
