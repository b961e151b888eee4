// What textrender-bake accepts from outside before it bakes: arguments, the
// list of code points, a text file of them, and the font's name table.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <tuple>
#include <vector>

#include "bake_args.h"
#include "bake_font.h"
#include "code_points.h"
#include "font_name.h"
#include "temp_folder.h"

namespace {

// Runs the argument parser on a case's arguments alone: the program name goes in front as argv[0],
// so an empty case still arrives as an argc of 1. argv is taken by value because the insertion
// changes it, while the case tables are const in their loops.
bool parse(std::vector<const char *> argv, bake_args *args, std::string *error)
{
    argv.insert(argv.begin(), "textrender-bake");
    return bake_parse_args((int)argv.size(), argv.data(), args, error);
}

// Packs the parsed options into one tuple so that a single comparison checks them together. The
// order here has to match the make_tuple calls in ReadsEveryOption; size and range, or font and
// prefix, share a type, so swapping them would still compile.
auto fields(const bake_args &a)
{
    return std::make_tuple(a.font, a.prefix, a.chars, a.size_px, a.range_px, a.range_given, a.threads, a.quality);
}

TEST(BakeArgs, ReadsEveryOption)
{
    bake_args a;
    std::string error;
    ASSERT_TRUE(parse({"f.ttf", "-o", "out/x", "--chars", "65-70", "--size", "48.5", "--range", "6", "--threads",
                       "3", "--quality"},
                      &a, &error))
        << error;
    EXPECT_EQ(fields(a), std::make_tuple(std::string("f.ttf"), std::string("out/x"), std::string("65-70"), 48.5f,
                                         6.0f, true, 3u, true));
    // The second parse gives just the prefix and the font, this time with the font last, so the
    // other values are the defaults. range_given stays false although range_px is 4, which tells a
    // default range from one the user typed.
    bake_args d;
    ASSERT_TRUE(parse({"-o", "p", "f.ttf"}, &d, &error));
    EXPECT_EQ(fields(d), std::make_tuple(std::string("f.ttf"), std::string("p"), std::string("32-126,160-255"), 32.0f,
                                         4.0f, false, 0u, false));
}

TEST(BakeArgs, RefusesBadArgumentsWithALineSayingWhich)
{
    // Several values sit just outside a limit: 1024.5 for the size, 65 for the range, 1025 for the
    // threads. 0.5 and 1e-30 show that a size above zero can still be too small, 1e999 overflows a
    // double, and 32px has a valid number followed by text that must not be ignored.
    struct {
        std::vector<const char *> argv;
        const char *names;  // part of the error line
    } cases[] = {
        {{}, "no font"},
        {{"f.ttf"}, "no output prefix"},
        {{"f.ttf", "-o"}, "-o needs a value"},
        {{"f.ttf", "-o", ""}, "-o"},
        {{"f.ttf", "g.ttf", "-o", "p"}, "unexpected argument 'g.ttf'"},
        {{"f.ttf", "-o", "p", "--bold"}, "unknown option --bold"},
        {{"f.ttf", "-o", "p", "--size", "0"}, "--size"},
        {{"f.ttf", "-o", "p", "--size", "-4"}, "--size"},
        {{"f.ttf", "-o", "p", "--size", "nan"}, "--size"},
        {{"f.ttf", "-o", "p", "--size", "inf"}, "--size"},
        {{"f.ttf", "-o", "p", "--size", "1024.5"}, "--size"},
        {{"f.ttf", "-o", "p", "--size", "0.5"}, "--size"},
        {{"f.ttf", "-o", "p", "--size", "1e-30"}, "--size"},
        {{"f.ttf", "-o", "p", "--size", "32px"}, "--size"},
        {{"f.ttf", "-o", "p", "--size", "1e999"}, "--size"},
        {{"f.ttf", "-o", "p", "--range", "0"}, "--range"},
        {{"f.ttf", "-o", "p", "--range", "65"}, "--range"},
        {{"f.ttf", "-o", "p", "--range", "NaN"}, "--range"},
        {{"f.ttf", "-o", "p", "--threads", "0"}, "--threads"},
        {{"f.ttf", "-o", "p", "--threads", "-1"}, "--threads"},
        {{"f.ttf", "-o", "p", "--threads", "1025"}, "--threads"},
        {{"f.ttf", "-o", "p", "--threads", "2.5"}, "--threads"},
        {{"f.ttf", "-o", "p", "--size"}, "--size needs a value"},
    };
    for (const auto &c : cases) {
        bake_args a;
        std::string error;
        EXPECT_FALSE(parse(c.argv, &a, &error)) << c.names;
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(BakeCodePoints, ParsesListsAndRanges)
{
    // Decimal, 0x and U+ forms can be mixed in one list, and both ends of a range are included. In
    // the fourth case the pieces give 67, then 65 and 66, then 65 again, and come out as 65, 66,
    // 67.
    struct {
        const char *ranges;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"65", {65}},
        {"65-67", {65, 66, 67}},
        {"0x41-0x43,U+44", {65, 66, 67, 68}},
        {" 67 , 65-66 ,65", {65, 66, 67}},  // sorted, repeats once
        {"0x10FFFF", {0x10FFFF}},
        {"0-1", {0, 1}},
        {"0x20ac", {0x20AC}},
    };
    for (const auto &c : cases) {
        bake_code_points out;
        std::string error;
        ASSERT_TRUE(bake_parse_ranges(c.ranges, &out, &error)) << c.ranges << ": " << error;
        EXPECT_EQ(out.codes, c.codes) << c.ranges;
    }
    bake_code_points all;
    std::string error;
    ASSERT_TRUE(bake_parse_ranges("32-126,160-255", &all, &error));
    // Inclusive ends make 126 - 32 + 1 = 95 and 255 - 160 + 1 = 96 codes, 191 together.
    EXPECT_EQ(all.codes.size(), 95u + 96u);
}

TEST(BakeCodePoints, RefusesBadLists)
{
    // 1114112 is 0x110000 in decimal, one past the last Unicode code point, and 99999999999 does
    // not fit in 32 bits. Spaces around a number are accepted by the test above, but "6 5" must
    // not be joined into 65. The last entry has a valid start, so the end of a range needs its own
    // limit check.
    const char *bad[] = {"",     " ",     "70-65",   "0x110000", "1114112", "65,,66", "65,",   "-65",
                         "65-",  "a",     "0x",      "U+",       "65-66-67", "6 5",   "0x1G",  "99999999999",
                         "65;66", "0x41-0x110000"};
    for (const char *ranges : bad) {
        bake_code_points out;
        // A new string for each list, so a message found below was set by this call and is not
        // left over from the one before.
        std::string error;
        EXPECT_FALSE(bake_parse_ranges(ranges, &out, &error)) << ranges;
        EXPECT_FALSE(error.empty()) << ranges;
    }
}

// Invalid UTF-8 is skipped byte by byte and counted; a stored U+FFFD is a
// character like any other.
TEST(BakeCodePoints, TextKeepsValidCodePointsAndCountsTheRest)
{
    // The literal "A\xFF" "B" is split because B is a hex digit and would otherwise become part of
    // the escape. Each rejected byte counts by itself: C0 AF would decode to 0x2F in two bytes
    // where one is enough, and counts 2; ED A0 80 would decode to 0xD800 and counts 3. Valid codes
    // come out sorted and without repeats, so BAB gives 65, 66.
    struct {
        std::string text;
        std::vector<uint32_t> codes;
        size_t invalid;
    } cases[] = {
        {"BAB", {65, 66}, 0},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}, 0},
        {"A\xFF" "B", {65, 66}, 1},
        {"A\xC3", {65}, 1},                      // cut short
        {"\xC0\xAF", {}, 2},                     // overlong
        {"\xED\xA0\x80", {}, 3},                 // a surrogate
        {"\xEF\xBF\xBD", {0xFFFD}, 0},           // U+FFFD itself
        {"\x80\x80x", {'x'}, 2},
    };
    for (const auto &c : cases) {
        bake_code_points out;
        bake_code_points_of_text(c.text, &out);
        EXPECT_EQ(out.codes, c.codes);
        EXPECT_EQ(out.invalid_bytes, c.invalid);
    }
}

class BakeCharsFile : public TempFolderTest {
protected:
    BakeCharsFile() : TempFolderTest("bake_input_test") {}
};

TEST_F(BakeCharsFile, ReadsATextFileOrSaysWhyNot)
{
    std::string path = dir + "/chars.txt";
    {
        // The inner block destroys the stream, which flushes and closes the file before
        // bake_read_chars opens it.
        std::ofstream f(path, std::ios::binary);
        f << "Hello\xFFworld";
    }
    bake_code_points out;
    std::string error;
    ASSERT_TRUE(bake_read_chars("@" + path, &out, &error)) << error;
    // Ten letters leave seven codes, since l occurs three times and o twice; H is 72 and sorts
    // before the lower-case letters.
    EXPECT_EQ(out.codes, (std::vector<uint32_t>{'H', 'd', 'e', 'l', 'o', 'r', 'w'}));
    EXPECT_EQ(out.invalid_bytes, 1u);

    std::string empty = dir + "/empty.txt", only_bad = dir + "/bad.txt";
    std::ofstream(empty, std::ios::binary).close();
    std::ofstream(only_bad, std::ios::binary) << "\xFF\xFE";
    // A path that does not exist, a folder, a file of no bytes and a file with no valid character
    // all have to fail, so text that yields no code points is an error and not an empty list.
    for (const std::string &p : {dir + "/missing.txt", dir, empty, only_bad}) {
        EXPECT_FALSE(bake_read_chars("@" + p, &out, &error)) << p;
        EXPECT_NE(error.find(p), std::string::npos) << error;
    }
}

// Names from DejaVu Sans (TrueType) and FreeSans (CFF); a damaged or missing
// name table gives an empty name, read inside the file (the sanitizer
// build checks every byte read).
TEST(BakeFontName, ReadsTheNameTableInsideTheFile)
{
    struct {
        const char *path;
        const char *full, *family;
    } fonts[] = {{DEJAVU_SANS, "DejaVu Sans", "DejaVu Sans"},
                 {DEJAVU_MONO, "DejaVu Sans Mono", "DejaVu Sans Mono"},
                 {FREESANS_OTF, "FreeSans", "FreeSans"}};
    for (const auto &f : fonts) {
        std::string bytes = slurp(f.path);
        ASSERT_FALSE(bytes.empty());
        // data points into bytes, which therefore has to stay alive and unchanged until the cuts
        // below have been copied from it.
        const unsigned char *data = (const unsigned char *)bytes.data();
        EXPECT_EQ(font_name_read(data, (uint32_t)bytes.size(), font_name_full), f.full);
        EXPECT_EQ(font_name_read(data, (uint32_t)bytes.size(), font_name_family), f.family);
        // Cut before its name table, each file reads as nameless; each cut
        // is a block of its own, so a read past it is a sanitizer report.
        for (uint32_t cut : {0u, 4u, 11u, 12u, 27u, 100u, 1000u}) {
            // The lengths fall around the structure of the file: 11 and 12 lie on either side of
            // the end of the 12-byte header, and 27 is one byte short of the first 16-byte
            // directory record. For 0 the vector is empty and data() may be null.
            std::vector<unsigned char> head(data, data + cut);
            EXPECT_EQ(font_name_read(head.data(), cut, font_name_full), "") << cut;
        }
    }
    // A directory naming a table past the end, and a record past its table.
    std::vector<unsigned char> file(12 + 16 + 18, 0);
    // Numbers in the file are big-endian, so setting the low byte of a field is enough for small
    // values; this one makes the table count 1. The 46 bytes are a 12-byte header, one 16-byte
    // directory record and an 18-byte table, which starts at 12 + 16 = 28.
    file[5] = 1;
    memcpy(&file[12], "name", 4);
    file[12 + 11] = 28;     // offset 28
    file[12 + 15] = 0xFF;   // length 255: past the end
    // The table would end at 28 + 255 = 283, far beyond the 46 bytes of the file.
    EXPECT_EQ(font_name_read(file.data(), (uint32_t)file.size(), font_name_full), "");
    file[12 + 15] = 18;     // length 18: one record, whose string lies past the table
    // A 6-byte table header with one record and strings starting at 18, then the 12-byte record.
    // Its string has length 40 at offset 0, so it would run from 18 to 58 in a table of 18 bytes.
    unsigned char table[18] = {0, 0, 0, 1, 0, 18, 0, 3, 0, 1, 4, 9, 0, 4, 0, 40, 0, 0};
    // This copies the bytes, so later changes to table reach the file only when it is copied in
    // again.
    memcpy(&file[28], table, sizeof table);
    EXPECT_EQ(font_name_read(file.data(), (uint32_t)file.size(), font_name_full), "");
    table[15] = 0;  // offset 0, length 40 still past
    table[13] = 0;  // length 0: an empty name
    memcpy(&file[28], table, sizeof table);
    EXPECT_EQ(font_name_read(file.data(), (uint32_t)file.size(), font_name_full), "");
}

}  // namespace
