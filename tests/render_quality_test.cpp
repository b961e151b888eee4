#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

struct run_result {
    int status;
    std::string out;
};

run_result run(const std::string &args)
{
    std::string cmd = std::string(RENDER_QUALITY_EXE) + " " + args + " 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    run_result r{-1, ""};
    if (!p)
        return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        r.out += buf;
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct figures {
    double mag, mean, bad50, bad25;
    int defective;
};

struct report {
    std::vector<figures> lines;
    int cut = -1;
};

// Parses the tool's output; every line must have one of the two forms.
report parse(const std::string &font, const std::string &out)
{
    report r;
    std::regex measured("^" + font + R"( ([0-9.]+) mean=([0-9.]+) bad50=([0-9.]+)% bad25=([0-9.]+)% defective=([0-9]+)$)");
    std::regex cut("^" + font + R"( cut=([0-9]+)$)");
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        std::smatch m;
        if (std::regex_match(line, m, measured)) {
            r.lines.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stoi(m[5])});
        } else if (std::regex_match(line, m, cut)) {
            r.cut = std::stoi(m[1]);
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    return r;
}

// The specified atlas cuts tall glyphs of DejaVu Sans Mono and draws large
// text with more wrong pixels than the quality preset, which cuts none.
TEST(RenderQuality, PresetsOnOneFontAtTwoMagnifications)
{
    const std::string font = DEJAVU_MONO;
    report defaults = parse(font, run("--mag 1,8 " + font).out);
    report qual = parse(font, run("--preset quality --mag 1,8 " + font).out);
    ASSERT_EQ(defaults.lines.size(), 2u);
    ASSERT_EQ(qual.lines.size(), 2u);
    for (const report *r : {&defaults, &qual})
        for (size_t k = 0; k < 2; k++) {
            const figures &f = r->lines[k];
            EXPECT_EQ(f.mag, k == 0 ? 1.0 : 8.0);
            EXPECT_GT(f.mean, 0.0);
            EXPECT_LT(f.mean, 0.1);
            EXPECT_LE(f.bad50, f.bad25);
            EXPECT_LE(f.defective, 94);
        }
    EXPECT_GT(defaults.cut, 0);
    EXPECT_EQ(qual.cut, 0);
    EXPECT_LT(qual.lines[1].bad50, defaults.lines[1].bad50);
    EXPECT_LT(qual.lines[0].mean, defaults.lines[0].mean);
}

// At 8x the quality preset draws the concave junctions of these glyphs
// without a visible defect on each font: the notches and spurs the float
// field draws there (the B and @ of DejaVu Sans Mono, q, $ and g of DejaVu
// Sans, * and @ of FreeSans) are repaired.
TEST(RenderQuality, QualityPresetRepairsJunctionsAt8x)
{
    for (const std::string font : {DEJAVU_MONO, DEJAVU_SANS, FREESANS_OTF}) {
        report r = parse(font, run("--preset quality --mag 8 --glyphs 'B$*gq@' " + font).out);
        ASSERT_EQ(r.lines.size(), 1u) << font;
        EXPECT_EQ(r.lines[0].defective, 0) << font;
    }
}

class RenderQualityFiles : public TempFolderTest {
protected:
    RenderQualityFiles() : TempFolderTest("render_quality_test") {}
};

TEST_F(RenderQualityFiles, WritesPanelsAndRefusesBadArguments)
{
    run_result r = run("--mag 2 --panels " + dir + " " + DEJAVU_MONO);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(access((dir + "/DejaVuSansMono.ttf-65-2x.png").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir + "/DejaVuSansMono.ttf-32-2x.png").c_str(), F_OK), -1) << "the space has no panel";

    const char *usage[] = {"", "--preset best x.ttf", "--mag 0 x.ttf", "--mag 1,,2 x.ttf", "--field half x.ttf",
                           "--border x x.ttf", "--bogus x.ttf"};
    for (const char *args : usage)
        EXPECT_EQ(run(args).status, 2) << args;
    EXPECT_EQ(run(dir + "/missing.ttf").status, 1);
    EXPECT_EQ(run("--border 40 " + std::string(DEJAVU_MONO)).status, 1) << "the atlas refuses the option";
}

}  // namespace
