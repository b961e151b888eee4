// Kerning pairs of a bake: every non-zero adjustment among the baked glyphs
// as the font reader gives it, and none where the checks keep the reader
// away from the kerning tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bake_run.h"
#include "bake_font.h"
#include "temp_folder.h"

namespace {

class BakeKerning : public TempFolderTest {
protected:
    BakeKerning() : TempFolderTest("bake_kerning_test") {}

    bake_set bake(const std::string &font, const char *chars)
    {
        bake_args args;
        args.font = font;
        args.prefix = dir + "/k";
        args.chars = chars;
        args.threads = 3;
        bake_report report;
        bake_set set;
        std::string error;
        EXPECT_EQ(bake_run(args, nullptr, &report, &set, &error), bake_status_written) << font << ": " << error;
        return set;
    }
};

std::string fixture(const char *name)
{
    return std::string(TESTS_DIR) + "/fixtures/" + name;
}

// The reader asked about every ordered pair, one by one.
std::vector<bake_kerning_pair> every_pair(const std::string &path, const bake_set &set)
{
    bake_font font;
    std::string error;
    EXPECT_TRUE(bake_font_open(path, &font, &error)) << error;
    std::vector<bake_kerning_pair> pairs;
    for (const bake_glyph &a : set.glyphs)
        for (const bake_glyph &b : set.glyphs) {
            int amount = stbtt_GetCodepointKernAdvance(&font.stb, (int)a.codepoint, (int)b.codepoint);
            if (amount != 0)
                pairs.push_back({a.codepoint, b.codepoint, amount});
        }
    return pairs;
}

bool same(const std::vector<bake_kerning_pair> &a, const std::vector<bake_kerning_pair> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].first != b[i].first || a[i].second != b[i].second || a[i].amount != b[i].amount)
            return false;
    return true;
}

TEST_F(BakeKerning, PairsAreTheReadersOwn)
{
    struct {
        std::string font;
        const char *chars;
    } cases[] = {
        {DEJAVU_SANS, "32-126,160-255"},          // GPOS
        {FREESANS_OTF, "32-126"},                 // CFF, GPOS
        {fixture("kern-pairs.ttf"), "0-255"},     // kern only
        {fixture("gpos-pair-glyphs.ttf"), "0-255"},
        {fixture("gpos-pair-classes.otf"), "0-255"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        bake_set set = bake(c.font, c.chars);
        EXPECT_FALSE(set.kerning.empty());
        EXPECT_TRUE(same(set.kerning, every_pair(c.font, set))) << set.kerning.size() << " pairs";
    }
    // "AV" and "To" close up in DejaVu Sans.
    bake_set dejavu = bake(DEJAVU_SANS, "65,86,84,111");
    int av = 0, to = 0;
    for (const bake_kerning_pair &k : dejavu.kerning) {
        av += k.first == 'A' && k.second == 'V' ? k.amount : 0;
        to += k.first == 'T' && k.second == 'o' ? k.amount : 0;
    }
    EXPECT_LT(av, 0);
    EXPECT_LT(to, 0);
}

// Damaged kerning tables: the font still bakes, with no pairs.
TEST_F(BakeKerning, DamagedTablesGiveNoPairs)
{
    for (const char *name : {"kern-pairs-past-end.ttf", "gpos-coverage-past-end.ttf", "gpos-lookup-list-past-end.ttf",
                             "gpos-value-formats-overrun.ttf"}) {
        SCOPED_TRACE(name);
        bake_set set = bake(fixture(name), "0-255");
        EXPECT_FALSE(set.glyphs.empty());
        EXPECT_TRUE(set.kerning.empty());
    }
}

}  // namespace
