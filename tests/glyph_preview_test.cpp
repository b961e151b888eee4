#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image.h>

#include "temp_folder.h"

extern char **environ;

namespace {

const char sample_text[] = "Hamburgefonstiv 0123";
const size_t descender = 6;  // g
const int zooms[] = {1, 2, 4, 8};

struct run_result {
    int status;
    std::string err;
};

struct picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char *at(int x, int y) const { return &rgb[3 * ((size_t)y * width + x)]; }
    bool lit(int x, int y) const
    {
        const unsigned char *p = at(x, y);
        return p[0] > 127 || p[1] > 127 || p[2] > 127;
    }
};

// Lit rows [first, last] of the image, and the columns lit within them.
struct band {
    int first, last, left, right;
};

// Runs the tool in a fresh folder of its own.
class Preview : public TempFolderTest {
protected:
    Preview() : TempFolderTest("glyph_preview_test") {}

    std::string path(const std::string &name) { return dir + "/" + name; }
    bool exists(const std::string &name) { return access(path(name).c_str(), F_OK) == 0; }

    // The tool ends on a file that is not a font without releasing the
    // half-loaded atlas; leaks_ok keeps the leak checker from adding lines.
    run_result run(const std::vector<std::string> &args, bool leaks_ok = false)
    {
        std::string asan = "ASAN_OPTIONS=";
        if (const char *given = getenv("ASAN_OPTIONS"))
            asan += std::string(given) + ":";
        asan += leaks_ok ? "detect_leaks=0" : "detect_leaks=1";
        std::vector<char *> env;
        for (char **e = environ; *e; e++)
            if (strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
                env.push_back(*e);
        env.push_back(&asan[0]);
        env.push_back(nullptr);
        std::vector<char *> argv = {(char *)PREVIEW_EXE};
        for (const std::string &a : args)
            argv.push_back((char *)a.c_str());
        argv.push_back(nullptr);
        std::string err_path = path("err.txt");

        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0)
                _exit(127);
            execve(PREVIEW_EXE, argv.data(), env.data());
            _exit(127);
        }
        int raw = 0;
        waitpid(pid, &raw, 0);
        run_result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = slurp(err_path);
        unlink(err_path.c_str());
        return r;
    }

    picture load(const std::string &name)
    {
        picture p;
        int n = 0;
        unsigned char *img = stbi_load(path(name).c_str(), &p.width, &p.height, &n, 3);
        EXPECT_NE(img, nullptr) << name;
        if (img)
            p.rgb.assign(img, img + 3 * (size_t)p.width * p.height);
        stbi_image_free(img);
        return p;
    }
};

// Runs of rows with a lit pixel, top to bottom.
std::vector<band> lit_bands(const picture &p)
{
    std::vector<band> bands;
    bool inside = false;
    for (int y = 0; y < p.height; y++) {
        int left = p.width, right = -1;
        for (int x = 0; x < p.width; x++)
            if (p.lit(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (right < 0) {
            inside = false;
            continue;
        }
        if (!inside)
            bands.push_back({y, y, left, right});
        band &b = bands.back();
        b.last = y;
        b.left = std::min(b.left, left);
        b.right = std::max(b.right, right);
        inside = true;
    }
    return bands;
}

// Runs of lit columns within a band, left to right: the glyphs of a line,
// with the lowest lit row of each in last.
std::vector<band> lit_columns(const picture &p, const band &line)
{
    std::vector<band> glyphs;
    bool inside = false;
    for (int x = line.left; x <= line.right; x++) {
        int lowest = -1;
        for (int y = line.first; y <= line.last; y++)
            if (p.lit(x, y))
                lowest = y;
        if (lowest < 0) {
            inside = false;
            continue;
        }
        if (!inside)
            glyphs.push_back({line.first, lowest, x, x});
        glyphs.back().right = x;
        glyphs.back().last = std::max(glyphs.back().last, lowest);
        inside = true;
    }
    return glyphs;
}

TEST_F(Preview, BadInputGivesOneLineAndNoImage)
{
    std::ofstream(path("zeros.bin"), std::ios::binary) << std::string(1024, '\0');
    std::ofstream(path("note.txt")) << "This is a note, not a font.\n";
    std::ofstream(path("empty.ttf"));
    const std::string sans = DEJAVU_SANS, out = path("out.png");
    const struct {
        const char *name;
        std::vector<std::string> args;
        const char *says;
        bool leaks_ok;
    } cases[] = {
        {"missing font", {path("absent.ttf"), "abc", "-o", out}, "cannot read", false},
        {"folder as font", {dir, "abc", "-o", out}, "cannot read", false},
        {"zeros", {path("zeros.bin"), "abc", "-o", out}, "not a font", true},
        {"text file", {path("note.txt"), "abc", "-o", out}, "not a font", true},
        {"empty file", {path("empty.ttf"), "abc", "-o", out}, "not a font", true},
        {"invalid byte", {sans, "ab\xFF" "c", "-o", out}, "UTF-8", false},
        {"cut sequence", {sans, "ab\xE2\x82", "-o", out}, "UTF-8", false},
        {"surrogate", {sans, "\xED\xA0\x80", "-o", out}, "UTF-8", false},
        {"text checked before the font", {path("absent.ttf"), "a\x80", "-o", out}, "UTF-8", false},
        {"empty text", {sans, "", "-o", out}, "empty", false},
        {"unwritable output", {sans, "abc", "-o", path("no/such/dir.png")}, "cannot write", false},
        {"no text", {sans}, "usage", false},
        {"-o without a file", {sans, "abc", "-o"}, "usage", false},
        {"unknown preset", {sans, "abc", "--preset", "best"}, "usage", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run_result r = run(c.args, c.leaks_ok);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n') << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(exists("out.png"));
        EXPECT_FALSE(exists("preview.png"));
    }
}

TEST_F(Preview, LiteralReplacementCharacterIsText)
{
    run_result r = run({DEJAVU_SANS, "a\xEF\xBF\xBD", "-o", path("out.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(exists("out.png"));
}

// The image shows the tile strip and then one line per zoom. Each line is
// the 1x line scaled, white, and its glyphs share a baseline that g alone
// hangs below.
TEST_F(Preview, SampleTextInTilesAndFourLines)
{
    run_result r = run({DEJAVU_SANS, sample_text});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    picture p = load("preview.png");  // the default name, in the working folder
    ASSERT_FALSE(p.rgb.empty());
    const int tiles = 20, magnified_tile = 4 * 32;  // distinct code points, space included
    EXPECT_GE(p.width, tiles * magnified_tile);
    EXPECT_LT(p.width, tiles * (magnified_tile + 32));

    std::vector<band> bands = lit_bands(p);
    ASSERT_EQ(bands.size(), 5u);
    const band &strip = bands[0];
    EXPECT_LE(strip.last - strip.first + 1, magnified_tile);
    bool colour = false;
    for (int y = strip.first; y <= strip.last; y++)
        for (int x = 0; x < p.width; x++)
            colour = colour || p.at(x, y)[0] != p.at(x, y)[1] || p.at(x, y)[1] != p.at(x, y)[2];
    EXPECT_TRUE(colour) << "tiles show the three channels";

    const band &one = bands[1];
    int one_height = one.last - one.first + 1, one_width = one.right - one.left + 1;
    EXPECT_GT(one_height, 24);  // 32-pixel type with a descender
    EXPECT_LT(one_height, 40);
    EXPECT_GT(one_width, 10 * 16);
    for (int z = 0; z < 4; z++) {
        SCOPED_TRACE("zoom " + std::to_string(zooms[z]));
        const band &b = bands[1 + z];
        int zoom = zooms[z];
        EXPECT_NEAR(b.last - b.first + 1, zoom * one_height, 2 * zoom);
        EXPECT_NEAR(b.right - b.left + 1, zoom * one_width, 2 * zoom);
        for (int y = b.first; y <= b.last; y++)
            for (int x = 0; x < p.width; x++)
                ASSERT_TRUE(p.at(x, y)[0] == p.at(x, y)[1] && p.at(x, y)[1] == p.at(x, y)[2])
                    << x << "," << y;

        // One run of columns per glyph but the space; round bottoms dip
        // a little below the baseline, g's tail a long way.
        std::vector<band> glyphs = lit_columns(p, b);
        ASSERT_EQ(glyphs.size(), strlen(sample_text) - 1);
        int baseline = glyphs[0].last;  // H

        // The edge is one output pixel wide: each of the four stem sides of
        // H, crossed below the bar, shows one or two grey pixels.
        int partial = 0;
        for (int x = glyphs[0].left - 1; x <= glyphs[0].right + 1; x++) {
            unsigned char v = p.at(x, baseline - 8 * zoom)[0];
            partial += v > 0 && v < 255;
        }
        EXPECT_LE(partial, 8);
        if (zoom > 1) {
            EXPECT_GE(partial, 2);
        }
        for (size_t k = 1; k < glyphs.size(); k++) {
            int below = glyphs[k].last - baseline;
            if (k == descender) {
                EXPECT_GE(below, 5 * zoom) << "g";  // its tail: 5.7 pixels at 1x
                EXPECT_LE(below, 7 * zoom) << "g";
            } else {
                EXPECT_GE(below, 0) << "glyph " << k;
                EXPECT_LE(below, zoom / 2 + 1) << "glyph " << k;
            }
        }
    }
}

// The preset reaches the atlas: its tiles and drawing differ from the
// default one's, in the same layout.
TEST_F(Preview, QualityPresetDrawsFromAnAtlasOfItsOwn)
{
    picture drawn[3];
    const std::vector<std::string> presets[3] = {{}, {"--preset", "specified"}, {"--preset", "quality"}};
    for (int k = 0; k < 3; k++) {
        std::vector<std::string> args = {FREESANS_OTF, "W@j", "-o", path("w.png")};
        args.insert(args.end(), presets[k].begin(), presets[k].end());
        run_result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        drawn[k] = load("w.png");
        EXPECT_EQ(lit_bands(drawn[k]).size(), 5u);
    }
    EXPECT_EQ(drawn[1].rgb, drawn[0].rgb) << "specified is the default";
    ASSERT_EQ(drawn[2].width, drawn[0].width);
    EXPECT_NE(drawn[2].rgb, drawn[0].rgb);
}

// The text is kerned: in DejaVu Sans the ink of A ends 33 font units
// before the advance and V's begins 16 after it, a gap of 3.5 pixels at 8x
// that kerning AV and VA (-1.76 pixels at 1x) closes, so "AVA" at 8x is one
// run of lit columns instead of three.
TEST_F(Preview, KernedPairsTouch)
{
    run_result r = run({DEJAVU_SANS, "AVA", "-o", path("kerned.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    picture p = load("kerned.png");
    ASSERT_FALSE(p.rgb.empty());
    std::vector<band> bands = lit_bands(p);
    ASSERT_EQ(bands.size(), 5u);
    EXPECT_EQ(lit_columns(p, bands[4]).size(), 1u);
}

// Past 256 distinct code points the cache gives early slots to later
// glyphs; the first tile must still show the first glyph.
TEST_F(Preview, LongTextKeepsEveryGlyphItsOwnTile)
{
    std::string text;
    for (unsigned c = 0x21; c < 0x7F; c++)
        text += (char)c;
    for (unsigned c = 0xC0; c < 0x180; c++) {  // two bytes each in UTF-8
        text += (char)(0xC0 | (c >> 6));
        text += (char)(0x80 | (c & 0x3F));
    }
    ASSERT_EQ(run({DEJAVU_SANS, text, "-o", path("long.png")}).status, 0);
    ASSERT_EQ(run({DEJAVU_SANS, "!", "-o", path("one.png")}).status, 0);
    picture all = load("long.png"), one = load("one.png");
    ASSERT_FALSE(all.rgb.empty());
    ASSERT_FALSE(one.rgb.empty());

    const int corner = 140;  // the first tile and the margin before it
    ASSERT_GE(one.width, corner);
    ASSERT_GE(one.height, corner);
    int lit = 0;
    for (int y = 0; y < corner; y++)
        for (int x = 0; x < corner; x++) {
            ASSERT_EQ(memcmp(all.at(x, y), one.at(x, y), 3), 0) << x << "," << y;
            lit += one.lit(x, y);
        }
    EXPECT_GT(lit, 100) << "the corner holds the tile of !";
}

}  // namespace
