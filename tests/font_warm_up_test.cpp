#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

#include "font.h"
#include "font_private.h"
#include "warm_up_profile.h"

namespace {

const size_t texel_buffer_bytes = 1572864;

// What a run of requests leaves behind.
struct outcome {
    std::vector<unsigned char> texels;
    std::vector<ptrdiff_t> pointers;  // from the cache's slot table, null as -1
    std::vector<font_glyph> records;
    int last_idx, last_w, last_h, last_y;
};

void capture(const font_atlas *at, const std::vector<const font_glyph *> &got, outcome *o)
{
    o->texels.assign(at->atlas, at->atlas + texel_buffer_bytes);
    // Slot tables lie elsewhere in each process: the pointers are compared
    // as places in the table, whose start the first record gives (slot n is
    // the tile at column 32 n % 8192, row 32 (32 n / 8192)).
    const font_glyph *table = nullptr;
    for (const font_glyph *g : got)
        if (g && !table)
            table = g - (g->u / 32 + 256 * (g->v / 32));
    o->pointers.clear();
    for (const font_glyph *g : got)
        o->pointers.push_back(g ? g - table : -1);
    o->records.clear();
    for (const font_glyph *g : got)
        o->records.push_back(g ? *g : font_glyph{});
    o->last_idx = at->priv.msdf.glyphIdx;
    o->last_w = at->priv.msdf.width;
    o->last_h = at->priv.msdf.height;
    o->last_y = at->priv.msdf.yOffset;
}

// Code points: a few held in the cache before the list; then a list long
// enough to clear the marks and evict them, with duplicates, a space, an
// unmapped code point and the held ones again at the end.
void held_before(std::vector<unsigned int> *held)
{
    *held = {'A', 'B', 'Q'};
}

std::vector<unsigned int> request_list()
{
    std::vector<unsigned int> list = {'A', 'x', 'x', ' ', 0x10FFFD};
    for (unsigned int c = 33; c < 127; c++)
        list.push_back(c);
    for (unsigned int c = 0xC0; c < 0x17F; c++)
        list.push_back(c);
    list.push_back('x');
    list.push_back('B');
    list.push_back('Q');
    list.push_back(0xC0);
    return list;
}

font_atlas *loaded(const char *path)
{
    font_atlas *at = font_init();
    EXPECT_EQ(font_load(at, path), 0);
    std::vector<unsigned int> held;
    held_before(&held);
    for (unsigned int c : held)
        font_get_glyph_texture(at, c);
    return at;
}

// The one-by-one requests run in a child process that starts from the same
// cache state (a new atlas continues the marks of the one freed before it),
// and send back what they left: the atlases of paths, loaded in that order,
// each given the whole list after all are loaded.
void one_by_one_in_child(const std::vector<const char *> &paths,
                         const std::vector<unsigned int> &list, std::vector<outcome> *o)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        std::vector<font_atlas *> atlases;
        for (const char *path : paths)
            atlases.push_back(loaded(path));
        FILE *f = fdopen(fds[1], "wb");
        for (font_atlas *at : atlases) {
            std::vector<const font_glyph *> got;
            for (unsigned int c : list)
                got.push_back(font_get_glyph_texture(at, c));
            outcome mine;
            capture(at, got, &mine);
            fwrite(mine.texels.data(), 1, mine.texels.size(), f);
            fwrite(mine.pointers.data(), sizeof(ptrdiff_t), mine.pointers.size(), f);
            fwrite(mine.records.data(), sizeof(font_glyph), mine.records.size(), f);
            int last[4] = {mine.last_idx, mine.last_w, mine.last_h, mine.last_y};
            fwrite(last, sizeof last, 1, f);
        }
        fclose(f);
        _exit(0);
    }
    close(fds[1]);
    FILE *f = fdopen(fds[0], "rb");
    o->resize(paths.size());
    for (outcome &one : *o) {
        one.texels.resize(texel_buffer_bytes);
        one.pointers.resize(list.size());
        one.records.resize(list.size());
        ASSERT_EQ(fread(one.texels.data(), 1, one.texels.size(), f), one.texels.size());
        ASSERT_EQ(fread(one.pointers.data(), sizeof(ptrdiff_t), list.size(), f), list.size());
        ASSERT_EQ(fread(one.records.data(), sizeof(font_glyph), list.size(), f), list.size());
        int last[4];
        ASSERT_EQ(fread(last, sizeof last, 1, f), 1u);
        one.last_idx = last[0], one.last_w = last[1], one.last_h = last[2], one.last_y = last[3];
    }
    fclose(f);
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void one_by_one_in_child(const char *path, const std::vector<unsigned int> &list, outcome *o)
{
    std::vector<outcome> one;
    one_by_one_in_child(std::vector<const char *>{path}, list, &one);
    if (!one.empty())
        *o = one[0];
}

void expect_same(const outcome &want, const outcome &got)
{
    EXPECT_TRUE(want.texels == got.texels) << "atlas texels differ";
    ASSERT_EQ(want.pointers.size(), got.pointers.size());
    for (size_t i = 0; i < want.pointers.size(); i++) {
        EXPECT_EQ(want.pointers[i], got.pointers[i]) << "request " << i;
        EXPECT_EQ(memcmp(&want.records[i], &got.records[i], sizeof(font_glyph)), 0) << "request " << i;
    }
    EXPECT_EQ(want.last_idx, got.last_idx);
    EXPECT_EQ(want.last_w, got.last_w);
    EXPECT_EQ(want.last_h, got.last_h);
    EXPECT_EQ(want.last_y, got.last_y);
}

class WarmUp : public testing::TestWithParam<unsigned int> {};

TEST_P(WarmUp, GivesExactlyWhatOneByOneRequestsGive)
{
    std::vector<unsigned int> list = request_list();
    for (const char *path : {DEJAVU_SANS, FREESANS_OTF}) {
        outcome want;
        one_by_one_in_child(path, list, &want);
        ASSERT_FALSE(HasFatalFailure());

        font_atlas *at = loaded(path);
        std::vector<const font_glyph *> got(list.size());
        font_warm_up(at, list.data(), list.size(), GetParam(), got.data());
        outcome have;
        capture(at, got, &have);
        expect_same(want, have);
        font_free(at);
    }
}

// The list warmed up in pieces, one call after another: every call reuses
// the pool's threads and the arenas' memory of the one before, and starts
// from the cache the one before left.
TEST_P(WarmUp, PiecesOfTheListInSuccessiveCallsGiveWhatOneByOneGives)
{
    std::vector<unsigned int> list = request_list();
    const size_t pieces[] = {7, 90, 1, 0, 150};  // the rest goes last
    outcome want;
    one_by_one_in_child(DEJAVU_SANS, list, &want);
    ASSERT_FALSE(HasFatalFailure());

    font_atlas *at = loaded(DEJAVU_SANS);
    std::vector<const font_glyph *> got(list.size());
    size_t start = 0;
    for (size_t piece : pieces) {
        font_warm_up(at, list.data() + start, piece, GetParam(), got.data() + start);
        start += piece;
    }
    font_warm_up(at, list.data() + start, list.size() - start, GetParam(), got.data() + start);
    outcome have;
    capture(at, got, &have);
    expect_same(want, have);
    font_free(at);
}

// Atlases warmed up at once from threads of their own share the pool: each
// task gets the helpers the others leave, and each atlas still ends exactly
// as with one-by-one requests.
TEST_P(WarmUp, SeveralAtlasesAtOnceGiveWhatOneByOneGives)
{
    const std::vector<const char *> paths = {DEJAVU_SANS, FREESANS_OTF, DEJAVU_SERIF};
    std::vector<unsigned int> list = request_list();
    std::vector<outcome> want;
    one_by_one_in_child(paths, list, &want);
    ASSERT_FALSE(HasFatalFailure());

    std::vector<font_atlas *> atlases;
    for (const char *path : paths)
        atlases.push_back(loaded(path));
    std::vector<std::vector<const font_glyph *>> got(paths.size(),
                                                     std::vector<const font_glyph *>(list.size()));
    std::vector<std::thread> callers;
    for (size_t a = 0; a < atlases.size(); a++)
        callers.emplace_back([&, a] {
            font_warm_up(atlases[a], list.data(), list.size(), GetParam(), got[a].data());
        });
    for (std::thread &t : callers)
        t.join();
    for (size_t a = 0; a < atlases.size(); a++) {
        SCOPED_TRACE(paths[a]);
        outcome have;
        capture(atlases[a], got[a], &have);
        expect_same(want[a], have);
    }
    for (font_atlas *at : atlases)
        font_free(at);
}

// The profiled call gives the same atlas, and its parts make up its
// threads' time.
TEST_P(WarmUp, ProfiledCallGivesTheSameAndAccountsForItsThreads)
{
    std::vector<unsigned int> list = request_list();
    outcome want;
    one_by_one_in_child(DEJAVU_SANS, list, &want);
    ASSERT_FALSE(HasFatalFailure());

    font_atlas *at = loaded(DEJAVU_SANS);
    std::set<unsigned int> uncached;
    for (unsigned int c : list)
        if (!cache_peek(at->cache, c))
            uncached.insert(c);
    std::vector<const font_glyph *> got(list.size());
    warm_up_profile p;
    font_warm_up_profiled(at, list.data(), list.size(), GetParam(), got.data(), &p);
    outcome have;
    capture(at, got, &have);
    expect_same(want, have);
    font_free(at);

    EXPECT_EQ(p.jobs, uncached.size());
    EXPECT_GE(p.joined, 1u);
    EXPECT_LE(p.joined, p.threads);
    if (GetParam()) {
        EXPECT_LE(p.threads, GetParam());
    }
    double parts[] = {p.starting, p.estimating, p.generating, p.placing, p.finishing};
    double sum = 0;
    for (double part : parts) {
        EXPECT_GE(part, 0.0);
        sum += part;
    }
    EXPECT_GT(p.generating, 0.0);
    EXPECT_NEAR(sum, p.threads * p.wall, 0.05 * p.threads * p.wall);
}

INSTANTIATE_TEST_SUITE_P(Threads, WarmUp, testing::Values(1u, 3u, 0u));

TEST(WarmUpEdges, EmptyListAndNullRecords)
{
    font_atlas *at = loaded(DEJAVU_MONO);
    font_warm_up(at, nullptr, 0, 0, nullptr);
    unsigned int codes[] = {'m', 'm', 'n'};
    font_warm_up(at, codes, 3, 2, nullptr);
    const font_glyph *m = font_get_glyph_texture(at, 'm');
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->codepoint, (unsigned int)'m');
    EXPECT_GT(m->w, 0u);
    font_free(at);
}

}  // namespace
