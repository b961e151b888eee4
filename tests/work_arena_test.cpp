#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "font.h"
#include "font_private.h"
#include "work_arena.h"

namespace {

void *cut(msdf_AllocCtx *ctx, size_t size)
{
    return ctx->alloc(size, ctx->ctx);
}

TEST(WorkArena, BlocksAreAlignedDisjointAndLargeOnesFit)
{
    work_arena arena;
    msdf_AllocCtx ctx = work_arena_context(&arena);
    const size_t sizes[] = {1, 24, 3, 100000, 7, 600000, 0, 5000, 300000, 16};
    std::vector<unsigned char *> blocks;
    for (size_t k = 0; k < sizeof sizes / sizeof sizes[0]; k++) {
        unsigned char *b = (unsigned char *)cut(&ctx, sizes[k]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ((uintptr_t)b % 16, 0u) << "block " << k;
        memset(b, (int)k + 1, sizes[k]);
        blocks.push_back(b);
    }
    // Every block still holds its own bytes: none overlaps a later one.
    for (size_t k = 0; k < blocks.size(); k++)
        for (size_t i = 0; i < sizes[k]; i++)
            ASSERT_EQ(blocks[k][i], (unsigned char)(k + 1)) << "block " << k << " byte " << i;
    // The arena's frees do nothing to its own blocks, and release others.
    ctx.free(blocks[1], ctx.ctx);
    EXPECT_EQ(blocks[1][0], 2);
    ctx.free(malloc(40), ctx.ctx);
    ctx.free(NULL, ctx.ctx);
    work_arena_release(&arena);
    EXPECT_TRUE(arena.chunks.empty());
    EXPECT_NE(cut(&ctx, 64), nullptr);
    work_arena_release(&arena);
}

TEST(WorkArena, KeepOnlyRollsBackBehindTheKeptBlock)
{
    work_arena arena;
    msdf_AllocCtx ctx = work_arena_context(&arena);
    unsigned char *before = (unsigned char *)cut(&ctx, 32);
    memset(before, 0xAB, 32);

    arena_mark mark = work_arena_mark(&arena);
    unsigned char *kept = (unsigned char *)cut(&ctx, 40);
    memset(kept, 0xCD, 40);
    cut(&ctx, 1000);
    cut(&ctx, 300000);  // past the chunk: a second one
    work_arena_keep_only(&arena, mark, kept, 40);
    unsigned char *next = (unsigned char *)cut(&ctx, 8);
    EXPECT_EQ(next, kept + 48) << "the working blocks' bytes are cut again";
    EXPECT_EQ(kept[39], 0xCD);

    // Nothing kept: back to the mark.
    mark = work_arena_mark(&arena);
    unsigned char *dropped = (unsigned char *)cut(&ctx, 500);
    work_arena_keep_only(&arena, mark, NULL, 0);
    EXPECT_EQ(cut(&ctx, 8), dropped);

    // A block cut before the mark is not rolled back to.
    mark = work_arena_mark(&arena);
    unsigned char *after = (unsigned char *)cut(&ctx, 8);
    work_arena_keep_only(&arena, mark, before, 32);
    EXPECT_GT((unsigned char *)cut(&ctx, 8), after);
    EXPECT_EQ(before[31], 0xAB);
    work_arena_release(&arena);
}

// The generator's fields do not depend on where its blocks lie: through an
// arena, kept and rolled back glyph after glyph, they equal those through
// malloc bit for bit, and each survives the generations after it.
TEST(WorkArena, FieldsEqualThoseGeneratedThroughMalloc)
{
    for (const char *path : {DEJAVU_SANS, FREESANS_OTF}) {
        font_atlas *at = font_init();
        ASSERT_EQ(font_load(at, path), 0);
        work_arena arena;
        font_atlas reader = *at;
        reader.priv.ctx = work_arena_context(&arena);
        std::vector<msdf_Result> in_arena;
        std::vector<std::vector<float>> through_malloc;
        for (unsigned int code : {0x41u, 0x67u, 0x40u, 0x20u, 0xE6u, 0x57u, 0x25u}) {
            arena_mark mark = work_arena_mark(&arena);
            msdf_Result mine = {}, plain = {};
            int generated = font_generate(&reader, code, &mine);
            size_t floats = generated ? 3u * mine.width * mine.height : 0;
            work_arena_keep_only(&arena, mark, generated ? mine.rgb : NULL, floats * sizeof(float));
            ASSERT_EQ(font_generate(at, code, &plain), generated) << code;
            if (!generated)
                continue;
            ASSERT_EQ(mine.width, plain.width);
            ASSERT_EQ(mine.height, plain.height);
            EXPECT_EQ(mine.yOffset, plain.yOffset);
            in_arena.push_back(mine);
            through_malloc.emplace_back(plain.rgb, plain.rgb + floats);
            free(plain.rgb);
        }
        ASSERT_EQ(in_arena.size(), 6u) << "the space has no field";
        for (size_t k = 0; k < in_arena.size(); k++)
            EXPECT_EQ(memcmp(in_arena[k].rgb, through_malloc[k].data(),
                             through_malloc[k].size() * sizeof(float)),
                      0)
                << path << ", field " << k;
        work_arena_release(&arena);
        font_free(at);
    }
}

}  // namespace
