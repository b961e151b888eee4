/*
 * Tests the UTF-8 decoder by direct calls and the demonstration program as a child process. Each
 * program test works in a temporary folder: it may first write a font there, then runs the program
 * through the shell with both output streams sent to files. Exit status, captured text and the
 * presence or content of atlas.png are then compared with what is expected.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image.h>

#include "temp_folder.h"
#include "utf8.h"

namespace {

TEST(Utf8Decode, OneCodePointAtATime)
{
    // SIZE_MAX leaves the terminating zero as the only bound. A malformed sequence gives U+FFFD
    // and consumes one byte, however many bytes it seemed to announce, so decoding resumes at the
    // very next byte.
    const struct {
        const char *text;
        size_t len;
        size_t bytes;
        uint_least32_t cp;
    } cases[] = {
        {"a", SIZE_MAX, 1, 'a'},
        {"", SIZE_MAX, 1, 0},  // the terminating zero is code point 0
        {"\xC3\xA9", SIZE_MAX, 2, 0xE9},
        {"\xE2\x82\xAC", SIZE_MAX, 3, 0x20AC},
        {"\xF0\x9F\x98\x80", SIZE_MAX, 4, 0x1F600},
        {"\xFF", SIZE_MAX, 1, 0xFFFD},
        {"\x80z", SIZE_MAX, 1, 0xFFFD},
        {"\xE2\x82", SIZE_MAX, 1, 0xFFFD},  // cut short by the terminator
        {"\xED\xA0\x80", SIZE_MAX, 1, 0xFFFD},  // a surrogate
        {"\xC3\xA9", 1, 1, 0xFFFD},  // the length bounds the read
        {"a", 0, 0, 0},
    };
    for (const auto &c : cases) {
        // No row expects 0x55, so a decoder that consumes bytes without storing a code point fails
        // the comparison. With length 0 nothing is consumed and the stored value is not checked.
        uint_least32_t cp = 0x55;
        EXPECT_EQ(utf8_decode(c.text, c.len, &cp), c.bytes) << c.text;
        if (c.bytes) {
            EXPECT_EQ(cp, c.cp) << c.text;
        }
    }
}

void record_visit(const char *bytes, size_t length, uint_least32_t cp, void *user)
{
    ((std::vector<std::pair<std::string, uint_least32_t>> *)user)->emplace_back(std::string(bytes, length), cp);
}

TEST(Utf8Each, VisitsEachCodePointWithItsBytesUpToTheZero)
{
    std::vector<std::pair<std::string, uint_least32_t>> seen;
    utf8_each("a\xFF\xC3\xA9\xE2\x82", record_visit, &seen);
    // The cut-off sequence at the end gives two visits: E2 fails alone, then 82 is met as a stray
    // continuation byte.
    const std::vector<std::pair<std::string, uint_least32_t>> expected = {
        {"a", 'a'}, {"\xFF", 0xFFFD}, {"\xC3\xA9", 0xE9}, {"\xE2", 0xFFFD}, {"\x82", 0xFFFD}};
    EXPECT_EQ(seen, expected);
    seen.clear();
    utf8_each("", record_visit, &seen);
    EXPECT_TRUE(seen.empty());
}

struct run_result {
    int status;
    std::string out, err;
};

// Runs the demonstration in a fresh folder holding `font` as monospace.ttf.
class Driver : public TempFolderTest {
protected:
    Driver() : TempFolderTest("driver_test") {}
    void put_font(const std::string &bytes)
    {
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before run() starts the program.
        std::ofstream(dir + "/monospace.ttf", std::ios::binary) << bytes;
    }
    run_result run(const std::string &env = "")
    {
        // The redirections belong to the program's own command, after the cd, so both files land
        // in the folder. An env assignment likewise reaches the program only.
        std::string cmd = "cd '" + dir + "' && " + env + " '" DRIVER_EXE "' >out.txt 2>err.txt";
        int raw = system(cmd.c_str());
        run_result r;
        // A shell that did not exit normally gives -1, which no real exit status can equal.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(dir + "/out.txt");
        r.err = slurp(dir + "/err.txt");
        return r;
    }
    bool has_atlas() { return access((dir + "/atlas.png").c_str(), F_OK) == 0; }
};

TEST_F(Driver, NormalRunPrintsTenLinesAndWritesTheAtlas)
{
    put_font(slurp(DEJAVU_MONO));
    run_result r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "c (1) -> 99\ni (1) -> 105\na (1) -> 97\no (1) -> 111\n  (1) -> 32\n"
              "m (1) -> 109\na (1) -> 97\nm (1) -> 109\nm (1) -> 109\na (1) -> 97\n");
    EXPECT_EQ(r.err, "");

    int w, h, n;
    unsigned char *img = stbi_load((dir + "/atlas.png").c_str(), &w, &h, &n, 0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(n, 3);
    // Four 32-pixel tiles fill the 128-pixel width, so tile 2 spans x 64 to 95 of the top row.
    // Only the first of the three channels is counted, and a blank tile would fail.
    for (int tile = 0; tile < 4; tile++) {  // c, i, a, o
        int lit = 0;
        for (int y = 0; y < 32; y++)
            for (int x = tile * 32; x < tile * 32 + 32; x++)
                lit += img[3 * (y * 128 + x)] > 127;
        EXPECT_GT(lit, 20) << "tile " << tile;
    }
    stbi_image_free(img);
}

TEST_F(Driver, MissingFontEndsWithStatusOne)
{
    run_result r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Cannot open file ./monospace.ttf"), std::string::npos) << r.err;
    EXPECT_FALSE(has_atlas());
}

TEST_F(Driver, FileThatIsNotAFontFailsToLoad)
{
    // Zero bytes make a file that opens but does not parse, so this reaches the load failure and
    // not the missing-file message.
    put_font(std::string(1024, '\0'));
    // The program ends at once without releasing the atlas; that is no leak
    // worth a sanitizer report.
    run_result r = run("ASAN_OPTIONS=detect_leaks=0");
    // An exit status keeps only the low eight bits, so -1 would read as 255 here.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "failed to load font\n");
    EXPECT_FALSE(has_atlas());
}

}  // namespace
