// textrender-bake as a user runs it: exit statuses, one-line messages, the
// summary line, and never a partial set of files left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "temp_folder.h"

extern char **environ;

namespace {

const char fixtures[] = TESTS_DIR "/fixtures";

struct bake_result {
    int status;
    std::string err;
    std::string out;
};

class BakeCommand : public TempFolderTest {
protected:
    BakeCommand() : TempFolderTest("bake_command_test") {}

    bake_result run(const std::vector<std::string> &args)
    {
        std::string err = dir + "/.stderr", out = dir + "/.stdout";
        posix_spawn_file_actions_t io;
        posix_spawn_file_actions_init(&io);
        posix_spawn_file_actions_addopen(&io, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&io, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char *> argv = {(char *)BAKE_EXE};
        for (const std::string &a : args)
            argv.push_back((char *)a.c_str());
        argv.push_back(nullptr);
        pid_t pid = 0;
        bake_result r = {-1, "", ""};
        if (posix_spawn(&pid, BAKE_EXE, &io, nullptr, argv.data(), environ) == 0) {
            int raw = 0;
            waitpid(pid, &raw, 0);
            r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        posix_spawn_file_actions_destroy(&io);
        r.err = slurp(err);
        r.out = slurp(out);
        unlink(err.c_str());
        unlink(out.c_str());
        return r;
    }

    // The names in the test's folder.
    std::set<std::string> files()
    {
        std::set<std::string> names;
        DIR *d = opendir(dir.c_str());
        for (dirent *e; d && (e = readdir(d));)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        if (d)
            closedir(d);
        return names;
    }

    void write(const std::string &name, const std::string &bytes)
    {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
};

size_t lines(const std::string &s)
{
    return (size_t)std::count(s.begin(), s.end(), '\n');
}

TEST_F(BakeCommand, WritesTheThreeFilesAndASummaryLine)
{
    bake_result r = run({DEJAVU_SANS, "-o", dir + "/dejavu"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files(), (std::set<std::string>{"dejavu.png", "dejavu.json", "dejavu.fnt"}));
    EXPECT_EQ(lines(r.err), 1u) << r.err;  // no progress line: not a terminal
    EXPECT_NE(r.err.find("191 glyphs baked (2 without outline), 0 skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("atlas 512 x 256"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    std::string json = slurp(dir + "/dejavu.json"), fnt = slurp(dir + "/dejavu.fnt");
    EXPECT_NE(json.find("\"name\": \"DejaVu Sans\""), std::string::npos);
    EXPECT_NE(fnt.find("common lineHeight=32 base=26 scaleW=512 scaleH=256 pages=1"), std::string::npos);
    EXPECT_NE(fnt.find("page id=0 file=\"dejavu.png\""), std::string::npos);
    EXPECT_NE(fnt.find("\ndistanceField fieldType=msdf distanceRange=4\n"), std::string::npos);

    // The same bake again replaces the files with the same bytes.
    std::string png = slurp(dir + "/dejavu.png");
    ASSERT_EQ(run({DEJAVU_SANS, "-o", dir + "/dejavu", "--threads", "1"}).status, 0);
    EXPECT_EQ(slurp(dir + "/dejavu.png"), png);
    EXPECT_EQ(slurp(dir + "/dejavu.json"), json);
    EXPECT_EQ(files().size(), 3u);
}

// Each bad input gives its status, one line naming the problem (and the
// usage for status 2), and writes nothing.
TEST_F(BakeCommand, BadInputWritesNothing)
{
    write("bad.txt", "\xFF\xFE");
    std::string p = dir + "/x";
    struct {
        std::vector<std::string> args;
        int status;
        std::string names;
    } cases[] = {
        {{}, 2, "no font"},
        {{DEJAVU_SANS, "-o", p, "--chars", ""}, 2, "empty"},
        {{DEJAVU_SANS, "-o", p, "--chars", "90-65"}, 2, "inverted range '90-65'"},
        {{DEJAVU_SANS, "-o", p, "--chars", "65-0x110000"}, 2, "0x10FFFF"},
        {{DEJAVU_SANS, "-o", p, "--chars", "@" + dir + "/missing.txt"}, 2, dir + "/missing.txt"},
        {{DEJAVU_SANS, "-o", p, "--chars", "@" + dir + "/bad.txt"}, 2, dir + "/bad.txt"},
        {{DEJAVU_SANS, "-o", p, "--size", "0"}, 2, "--size"},
        {{DEJAVU_SANS, "-o", p, "--size", "-3"}, 2, "--size"},
        {{DEJAVU_SANS, "-o", p, "--size", "nan"}, 2, "--size"},
        {{DEJAVU_SANS, "-o", p, "--size", "5000"}, 2, "--size"},
        {{DEJAVU_SANS, "-o", p, "--range", "0"}, 2, "--range"},
        {{DEJAVU_SANS, "-o", p, "--range", "-1"}, 2, "--range"},
        {{DEJAVU_SANS, "-o", p, "--range", "NaN"}, 2, "--range"},
        {{DEJAVU_SANS, "-o", p, "--range", "100"}, 2, "--range"},
        {{DEJAVU_SANS, "-o", p, "--size", "1024", "--chars", "0x40-0x7A"}, 2, "only 50 of 59 glyphs fit"},
        {{DEJAVU_SANS, "-o", dir + "/no/such/folder/x"}, 1, dir + "/no/such/folder"},
        {{dir + "/missing.ttf", "-o", p}, 1, dir + "/missing.ttf"},
        {{std::string(fixtures) + "/not-a-font.ttf", "-o", p}, 1, "not-a-font.ttf is refused"},
        {{std::string(fixtures) + "/empty.ttf", "-o", p}, 1, "empty.ttf is refused"},
        {{std::string(fixtures) + "/directory-truncated.ttf", "-o", p}, 1, "directory-truncated.ttf is refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names);
        bake_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        ASSERT_FALSE(r.err.empty());
        std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(first.find(c.names), std::string::npos) << r.err;
        EXPECT_EQ(first.rfind("textrender-bake: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.status == 2) << r.err;
        EXPECT_EQ(files(), (std::set<std::string>{"bad.txt"}));
    }
}

// A target that cannot be replaced stops the whole set: the other two
// files keep their old contents and no temporary stays behind.
TEST_F(BakeCommand, AFailedWriteLeavesTheOldSetAlone)
{
    write("x.png", "old png");
    write("x.json", "old json");
    ASSERT_EQ(mkdir((dir + "/x.fnt").c_str(), 0700), 0);
    bake_result r = run({DEJAVU_SANS, "-o", dir + "/x", "--chars", "65-70"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir + "/x.fnt"), std::string::npos) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_EQ(files(), (std::set<std::string>{"x.png", "x.json", "x.fnt"}));
    EXPECT_EQ(slurp(dir + "/x.png"), "old png");
    EXPECT_EQ(slurp(dir + "/x.json"), "old json");
}

// A @file's invalid bytes are skipped and counted in the summary; code
// points the font lacks are skipped and counted too.
TEST_F(BakeCommand, CountsInvalidUtf8AndCodePointsNotInTheFont)
{
    write("chars.txt", "AB\xFF\xC3(\xE3\x81\x82\xE4\xB8\xAD");  // kana and a CJK ideograph: not in DejaVu
    bake_result r = run({DEJAVU_SANS, "-o", dir + "/x", "--chars", "@" + dir + "/chars.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("3 glyphs baked (0 without outline), 2 skipped (2 not in the font, 0 refused)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(", 2 invalid UTF-8 bytes in " + dir + "/chars.txt"), std::string::npos) << r.err;
}

// A glyph the checks accept but the generator makes no field for (here 400
// concentric rings of cubics, past the generator's work limit) is baked as
// the runtime atlas caches it: empty, with its advance. It used to end the
// whole bake with status 1.
TEST_F(BakeCommand, AGlyphWithoutAFieldIsBakedEmpty)
{
    std::string font = std::string(fixtures) + "/bake-glyph-without-field.otf";
    bake_result r = run({font, "-o", dir + "/x", "--size", "8", "--chars", "65"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("1 glyphs baked (1 without outline), 0 skipped"), std::string::npos) << r.err;
    std::string fnt = slurp(dir + "/x.fnt");
    EXPECT_NE(fnt.find("char id=65 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 "),
              std::string::npos)
        << fnt;
}

// Every glyph of DejaVu Sans in one texture: about 6,000 glyphs, far past
// what the glyph cache could hold.
TEST_F(BakeCommand, BakesEveryGlyphOfAFont)
{
    bake_result r = run({DEJAVU_SANS, "-o", dir + "/all", "--chars", "0-0x10FFFF"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("5918 glyphs baked"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("0 refused"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("atlas 2048 x 2048"), std::string::npos) << r.err;
    std::string fnt = slurp(dir + "/all.fnt");
    EXPECT_NE(fnt.find("\nchars count=5918\n"), std::string::npos);
    EXPECT_EQ(files().size(), 3u);
}

// On a terminal, a bake longer than a second shows a progress line, which
// the summary line then replaces.
TEST_F(BakeCommand, ShowsProgressOnATerminal)
{
    std::string prefix = dir + "/all";
    int terminal = -1;
    pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);  // only standard error stays on the terminal
        execl(BAKE_EXE, BAKE_EXE, DEJAVU_SANS, "-o", prefix.c_str(), "--chars", "0-0x10FFFF", "--threads", "2",
              (char *)nullptr);
        _exit(127);
    }
    std::string screen;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
        screen.append(buffer, (size_t)n);
    close(terminal);
    int raw = 0;
    waitpid(pid, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << screen;
    size_t progress = screen.find("\rtextrender-bake: ");
    size_t summary = screen.find("\r\033[Ktextrender-bake: 5918 glyphs baked");
    EXPECT_NE(progress, std::string::npos) << screen;
    EXPECT_NE(screen.find(" of 5918 glyphs, "), std::string::npos) << screen;
    EXPECT_NE(summary, std::string::npos) << screen;
    EXPECT_LT(progress, summary);
}

}  // namespace
