// The atlas in every state: never loaded, refused, loaded, loaded again;
// the loads that answer with an error code, on bad input of every kind.
// Run under the sanitizers with leak detection, and once more with
// MALLOC_PERTURB_ set, so that a read of uncleared or freed memory shows.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "font.h"
#include "atlas_tiles.h"
#include "font_private.h"
#include "temp_folder.h"

namespace {

std::string random_bytes(size_t n)
{
    std::mt19937 rng(5000);
    std::string s(n, '\0');
    for (char &c : s)
        c = (char)(rng() & 0xFF);
    return s;
}

class AtlasState : public TempFolderTest {
protected:
    AtlasState() : TempFolderTest("font_state_test") {}
    std::string put(const char *name, const std::string &bytes)
    {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// Every entry point's empty answer, on an atlas that holds no usable font.
void expect_empty_answers(font_atlas *at, const std::string &folder)
{
    EXPECT_EQ(font_get_glyph_texture(at, 'a'), nullptr);
    uint32_t width = 7;
    EXPECT_EQ(font_texels(at, &width), nullptr);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(font_texels(at, NULL), nullptr);
    int32_t x = 7, y = 7;
    font_glyph_offset(at, 'a', &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    font_glyph_offset(at, 'a', NULL, NULL);
    EXPECT_EQ(font_glyph_advance(at, 'a'), 0.0f);
    const unsigned int codes[] = {'a', 'b', 'a'};
    const font_glyph *records[3] = {(const font_glyph *)&width, (const font_glyph *)&width,
                                    (const font_glyph *)&width};
    font_warm_up(at, codes, 3, 2, records);
    for (const font_glyph *r : records)
        EXPECT_EQ(r, nullptr);
    font_warm_up(at, NULL, 3, 0, NULL);
    std::string png = folder + "/never.png";
    font_dump(at, png.c_str());
    EXPECT_NE(access(png.c_str(), F_OK), 0) << "an unloaded atlas wrote an image";
}

TEST_F(AtlasState, InitGivesAClearedRecord)
{
    font_atlas *at = font_init();
    std::vector<unsigned char> zeros(sizeof *at, 0);
    EXPECT_EQ(memcmp(at, zeros.data(), sizeof *at), 0);
    EXPECT_EQ(font_free(at), 0);
}

// Each state the atlas can be left in by a failed or missing load answers
// every call with its empty answer and is released by font_free.
TEST_F(AtlasState, EveryEntryPointBeforeASuccessfulLoadIsEmpty)
{
    std::string noise = put("noise.ttf", random_bytes(5000));
    const struct {
        const char *state;
        int (*load)(font_atlas *, const std::string &);
    } cases[] = {
        {"never loaded", [](font_atlas *, const std::string &) { return 0; }},
        {"refused by font_load", [](font_atlas *at, const std::string &p) { return font_load(at, p.c_str()) + 1; }},
        {"refused by font_load_file",
         [](font_atlas *at, const std::string &p) { return font_load_file(at, p.c_str()) - FONT_ERROR_NOT_A_FONT; }},
        {"refused by font_load_memory",
         [](font_atlas *at, const std::string &p) {
             std::string bytes = slurp(p);
             return font_load_memory(at, bytes.data(), bytes.size()) - FONT_ERROR_NOT_A_FONT;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        font_atlas *at = font_init();
        ASSERT_EQ(c.load(at, noise), 0);
        expect_empty_answers(at, dir);
        EXPECT_EQ(font_free(at), 0);
    }
    expect_empty_answers(NULL, dir);
    EXPECT_EQ(font_free(NULL), 0);
}

// A refused atlas can still be loaded; a loaded one refuses a second load
// and goes on as it was; both end in font_free without a leak.
TEST_F(AtlasState, LoadsAfterARefusalAndRefusesASecondLoad)
{
    std::string noise = put("noise.ttf", random_bytes(5000));
    font_atlas *at = font_init();
    ASSERT_EQ(font_load(at, noise.c_str()), -1);
    ASSERT_EQ(font_load(at, DEJAVU_MONO), 0);  // releases the refused file
    const font_glyph *a = font_get_glyph_texture(at, 'a');
    ASSERT_NE(a, nullptr);
    uint32_t width;
    const unsigned char *texels = font_texels(at, &width);

    EXPECT_EQ(font_load(at, DEJAVU_SANS), -1);
    EXPECT_EQ(font_load(at, "/nonexistent/font.ttf"), -1);  // not read at all
    EXPECT_EQ(font_load_file(at, DEJAVU_SANS), FONT_ERROR_LOADED);
    std::string sans = slurp(DEJAVU_SANS);
    EXPECT_EQ(font_load_memory(at, sans.data(), sans.size()), FONT_ERROR_LOADED);
    EXPECT_EQ(font_texels(at, &width), texels);
    EXPECT_EQ(font_get_glyph_texture(at, 'a'), a);
    EXPECT_EQ(font_glyph_advance(at, 'a'), 1233 * at->priv.scale);  // DejaVu Sans Mono's width
    EXPECT_EQ(font_free(at), 0);

    // A refused file-or-memory load leaves nothing held, not even the file
    // an earlier refused font_load kept.
    at = font_init();
    ASSERT_EQ(font_load(at, noise.c_str()), -1);
    EXPECT_NE(at->file, nullptr);
    EXPECT_EQ(font_load_file(at, "/nonexistent/font.ttf"), FONT_ERROR_OPEN);
    EXPECT_EQ(at->file, nullptr);
    ASSERT_EQ(font_load(at, noise.c_str()), -1);
    EXPECT_EQ(font_load_memory(at, "", (size_t)1 << 31), FONT_ERROR_NOT_A_FONT);
    EXPECT_EQ(at->file, nullptr);
    EXPECT_EQ(font_load_file(at, noise.c_str()), FONT_ERROR_NOT_A_FONT);
    EXPECT_EQ(at->file, nullptr);
    EXPECT_EQ(font_load_file(at, DEJAVU_MONO), FONT_OK);
    EXPECT_NE(font_get_glyph_texture(at, 'a'), nullptr);
    EXPECT_EQ(font_free(at), 0);
}

// Bad input of every kind is answered with its code; the atlas stays
// unloaded, holds nothing, and loads afterwards.
TEST_F(AtlasState, LoadFileAnswersEveryFailure)
{
    std::string fifo = dir + "/pipe.ttf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string empty = put("empty.ttf", "");
    std::string one = put("one.ttf", "\x01");
    std::string noise = put("noise.ttf", random_bytes(5000));
    std::string cut = put("cut.ttf", slurp(DEJAVU_MONO).substr(0, 4000));
    std::string huge = put("huge.ttf", slurp(DEJAVU_MONO));  // made sparse past 1 GiB
    ASSERT_EQ(truncate(huge.c_str(), ((off_t)1 << 30) + 1), 0);
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {"/nonexistent/font.ttf", FONT_ERROR_OPEN},
        {noise + "/below-a-file", FONT_ERROR_OPEN},
        {dir, FONT_ERROR_FOLDER},
        {fifo, FONT_ERROR_READ},  // no writer: must not wait for one
        {"/dev/zero", FONT_ERROR_READ},
        {"/proc/self/mem", FONT_ERROR_READ},
        {empty, FONT_ERROR_NOT_A_FONT},
        {one, FONT_ERROR_NOT_A_FONT},
        {noise, FONT_ERROR_NOT_A_FONT},
        {cut, FONT_ERROR_NOT_A_FONT},
        {huge, FONT_ERROR_NOT_A_FONT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        font_atlas *at = font_init();
        EXPECT_EQ(font_load_file(at, c.path.c_str()), c.code);
        EXPECT_EQ(at->file, nullptr);
        EXPECT_EQ(font_get_glyph_texture(at, 'a'), nullptr);
        EXPECT_EQ(font_load_file(at, DEJAVU_MONO), FONT_OK);
        EXPECT_NE(font_get_glyph_texture(at, 'a'), nullptr);
        EXPECT_EQ(font_free(at), 0);
    }
    font_atlas *at = font_init();
    EXPECT_EQ(font_load_file(NULL, DEJAVU_MONO), FONT_ERROR_ARGUMENT);
    EXPECT_EQ(font_load_file(at, NULL), FONT_ERROR_ARGUMENT);
    EXPECT_EQ(font_free(at), 0);
}

TEST_F(AtlasState, LoadMemoryAnswersEveryFailure)
{
    std::string noise = random_bytes(5000);
    std::string cut = slurp(DEJAVU_MONO).substr(0, 4000);
    const struct {
        const char *what;
        const void *bytes;
        size_t size;
        int code;
    } cases[] = {
        {"null bytes", NULL, 10, FONT_ERROR_ARGUMENT},
        {"null bytes, none", NULL, 0, FONT_ERROR_ARGUMENT},
        {"no bytes", "", 0, FONT_ERROR_NOT_A_FONT},
        {"one byte", "\x01", 1, FONT_ERROR_NOT_A_FONT},
        {"noise", noise.data(), noise.size(), FONT_ERROR_NOT_A_FONT},
        {"a cut font", cut.data(), cut.size(), FONT_ERROR_NOT_A_FONT},
        // Refused before a byte is read: the buffer is far shorter.
        {"2 GiB", noise.data(), (size_t)1 << 31, FONT_ERROR_NOT_A_FONT},
        {"a byte over 1 GiB", noise.data(), ((size_t)1 << 30) + 1, FONT_ERROR_NOT_A_FONT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        font_atlas *at = font_init();
        EXPECT_EQ(font_load_memory(at, c.bytes, c.size), c.code);
        EXPECT_EQ(at->file, nullptr);
        EXPECT_EQ(font_get_glyph_texture(at, 'a'), nullptr);
        EXPECT_EQ(font_free(at), 0);
    }
    EXPECT_EQ(font_load_memory(NULL, noise.data(), noise.size()), FONT_ERROR_ARGUMENT);
}

// The atlas copies the bytes: released by the caller right after the load,
// they leave an atlas that gives what font_load's gives.
TEST_F(AtlasState, LoadMemoryOwnsItsCopy)
{
    const char text[] = "ciao mamma|";
    font_atlas *from_file = font_init();
    ASSERT_EQ(font_load(from_file, DEJAVU_MONO), 0);
    std::string *bytes = new std::string(slurp(DEJAVU_MONO));
    font_atlas *from_memory = font_init();
    ASSERT_EQ(font_load_memory(from_memory, bytes->data(), bytes->size()), FONT_OK);
    delete bytes;
    for (const char *c = text; *c; c++) {
        const font_glyph *f = font_get_glyph_texture(from_file, (unsigned char)*c);
        const font_glyph *m = font_get_glyph_texture(from_memory, (unsigned char)*c);
        ASSERT_TRUE(f && m);
        EXPECT_EQ(m->codepoint, (unsigned char)*c);
        EXPECT_EQ(glyph_tile(from_memory, m), glyph_tile(from_file, f)) << *c;
    }
    EXPECT_EQ(font_free(from_file), 0);
    EXPECT_EQ(font_free(from_memory), 0);
}

}  // namespace
