#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "cache.h"
#include "hash.h"
#include "util.h"

namespace {

size_t bucket_index(hm_ref *hm, hm_entry *b)
{
    return (size_t)(b - hm->bucket);
}

TEST(HashMap, CreationSizesTheBucketsByLeadingZeros)
{
    EXPECT_EQ(hm_create(0), nullptr);
    EXPECT_EQ(hm_create(4097), nullptr);

    hm_ref *hm = hm_create(512);
    ASSERT_NE(hm, nullptr);
    EXPECT_EQ(hm->size, 4194304u);
    EXPECT_EQ(hm->items, 0u);
    for (uint32_t i = 0; i < hm->size; i++)
        ASSERT_TRUE(hm->bucket[i].code == 0 && hm->bucket[i].data == nullptr) << i;
    hm_destroy(hm);

    hm = hm_create(4096);
    EXPECT_EQ(hm->size, 524288u);
    hm_destroy(hm);
    hm = hm_create(4095);
    EXPECT_EQ(hm->size, 1048576u);
    hm_destroy(hm);
}

TEST(HashMap, AsciiIsItsOwnHomeOthersTakeTheGoldenProduct)
{
    hm_ref *hm = hm_create(512);
    int value;
    const struct {
        unsigned int code;
        size_t bucket;
    } cases[] = {{65, 65}, {1, 1}, {127, 127}, {128, 79}, {0x10FFFF, (size_t)((0x10FFFFull * 2654435761ull) >> 32) & (4194304 - 1)}};
    for (const auto &c : cases) {
        hm_entry e = {c.code, &value};
        hm_entry *b = hm_insert(hm, &e);
        EXPECT_EQ(bucket_index(hm, b), c.bucket) << c.code;
        EXPECT_EQ(hm_search(hm, c.code), b);
    }
    EXPECT_EQ(hm->items, 0u);
    hm_destroy(hm);
}

// Code points >= 128 whose home bucket is `home` in a map of `size` buckets.
std::vector<unsigned int> codes_homing_at(uint32_t home, uint32_t size, size_t count)
{
    std::vector<unsigned int> codes;
    for (uint64_t c = 128; codes.size() < count; c++)
        if ((((c * 2654435761ull) >> 32) & (size - 1)) == home)
            codes.push_back((unsigned int)c);
    return codes;
}

TEST(HashMap, CollisionsProbeByTriangularNumbers)
{
    hm_ref *hm = hm_create(4096);
    int a, b;
    hm_entry first = {65, &a};
    EXPECT_EQ(bucket_index(hm, hm_insert(hm, &first)), 65u);
    // Keys homing at 65 go on to 66, 68, 71, 75.
    std::vector<unsigned int> codes = codes_homing_at(65, hm->size, 4);
    const size_t probes[] = {66, 68, 71, 75};
    for (size_t i = 0; i < codes.size(); i++) {
        hm_entry e = {codes[i], &b};
        EXPECT_EQ(bucket_index(hm, hm_insert(hm, &e)), probes[i]) << codes[i];
    }
    for (size_t i = 0; i < codes.size(); i++)
        EXPECT_EQ(bucket_index(hm, hm_search(hm, codes[i])), probes[i]);
    // A known key has its value replaced in place.
    hm_entry again = {codes[2], &a};
    EXPECT_EQ(bucket_index(hm, hm_insert(hm, &again)), 71u);
    EXPECT_EQ(hm_search(hm, codes[2])->data, &a);
    // A missing key whose probe crosses the chain ends at an empty bucket.
    EXPECT_EQ(hm_search(hm, codes_homing_at(65, hm->size, 5)[4]), nullptr);
    hm_destroy(hm);
}

font_glyph glyph(unsigned int code)
{
    return font_glyph{code, 7, 8, 9, 10};
}

// A cache's marking counter runs from its creation, so its life is one
// scenario in order.
TEST(GlyphCache, SlotsMarksAndClearing)
{
    glyph_cache *c = cache_init();
    EXPECT_EQ(cache_get(c), 0u);
    for (unsigned int code : {0u, 65u, 1000u, 0x10FFFFu})
        EXPECT_EQ(cache_search(c, code), nullptr) << code;

    // Ten new code points without a hit take slots 0 to 9 in order.
    const font_glyph *slot[10];
    for (unsigned int i = 0; i < 10; i++) {
        unsigned int n = cache_get(c);
        EXPECT_EQ(n, i);
        font_glyph g = glyph(1000 + i);
        slot[i] = cache_insert(c, &g, n);
        ASSERT_NE(slot[i], nullptr);
        EXPECT_EQ(slot[i]->codepoint, 1000 + i);
        EXPECT_EQ(slot[i]->h, 10u);
    }
    EXPECT_EQ(slot[1] - slot[0], 1);

    font_glyph g = glyph(77);
    EXPECT_EQ(cache_insert(c, &g, 3), nullptr);  // marked: refused, nothing counted
    EXPECT_EQ(cache_search(c, 1003), slot[3]);  // 11 markings so far
    EXPECT_EQ(cache_insert(c, &g, 512), nullptr);
    EXPECT_EQ(cache_insert(c, &g, 0xFFFFFFFFu), nullptr);

    EXPECT_EQ(cache_search(c, 1005), slot[5]);  // 12
    // A known code point inserted into another slot moves there (13).
    g = glyph(1002);
    unsigned int moved = cache_get(c);
    EXPECT_EQ(moved, 10u);
    const font_glyph *now = cache_insert(c, &g, moved);
    EXPECT_EQ(cache_search(c, 1002), now);  // 14

    // Markings 15 to 255, then the 256th clears every mark first.
    for (int m = 15; m <= 255; m++)
        ASSERT_EQ(cache_search(c, 1009), slot[9]);
    EXPECT_EQ(cache_get(c), 11u);
    EXPECT_EQ(cache_search(c, 1004), slot[4]);  // the 256th marking
    EXPECT_EQ(cache_get(c), 0u);
    g = glyph(1004);
    EXPECT_EQ(cache_insert(c, &g, 4), nullptr);  // the only marked slot
    for (unsigned int x : {0u, 9u, 10u, 511u}) {
        g = glyph(5000 + x);
        EXPECT_NE(cache_insert(c, &g, x), nullptr) << x;  // were unmarked
    }
    // Slot 0 went to 5000: the code point that held it is gone.
    EXPECT_EQ(cache_search(c, 1000), nullptr);
    EXPECT_EQ(cache_search(c, 5000), slot[0]);
    EXPECT_EQ(cache_search(c, 5511)->u, 7u);

    cache_destroy(c);
    EXPECT_EQ(slot[4]->codepoint, 1004u);  // records outlive the map
}

// Two caches at once share nothing: slots, marks, counters and maps are
// each their own.
TEST(GlyphCache, CachesInUseAtOnceAreIndependent)
{
    glyph_cache *a = cache_init();
    glyph_cache *b = cache_init();
    font_glyph g = glyph(65);
    unsigned int slot_a = cache_get(a);
    const font_glyph *in_a = cache_insert(a, &g, slot_a);
    ASSERT_NE(in_a, nullptr);
    EXPECT_EQ(cache_search(b, 65), nullptr);
    g = glyph(66);
    const font_glyph *in_b = cache_insert(b, &g, cache_get(b));
    ASSERT_NE(in_b, nullptr);
    EXPECT_NE(in_a, in_b);
    EXPECT_EQ(in_a->codepoint, 65u);
    EXPECT_EQ(cache_search(a, 66), nullptr);
    // 256 markings in b clear b's marks at least once, never a's.
    for (int m = 0; m < 256; m++)
        ASSERT_EQ(cache_search(b, 66), in_b);
    EXPECT_NE(cache_get(a), slot_a);
    g = glyph(67);
    EXPECT_EQ(cache_insert(a, &g, slot_a), nullptr);  // still marked
    cache_destroy(b);
    EXPECT_EQ(cache_search(a, 65), in_a);
    EXPECT_EQ(in_b->codepoint, 66u);  // records outlive their cache
    cache_destroy(a);
    EXPECT_EQ(in_a->codepoint, 65u);
}

// One cache after another continues the last one's slots, marks and
// counter, as a single process-wide cache would, with a new empty map. The
// record may come with any state, so the test first waits for a clearing.
TEST(GlyphCache, NextCacheCarriesOverSlotsMarksAndCounter)
{
    glyph_cache *first = cache_init();
    font_glyph g = glyph(999);
    if (cache_get(first) == 0) {
        ASSERT_NE(cache_insert(first, &g, 0), nullptr);  // keeps slot 0 out of the way
    }
    unsigned int s = cache_get(first);
    ASSERT_GT(s, 0u);
    g = glyph(1000);
    const font_glyph *kept = cache_insert(first, &g, s);
    ASSERT_NE(kept, nullptr);
    // Right after a clearing only slot s is marked, so slot 0 is free.
    int searches = 0;
    while (cache_get(first) != 0 && searches < 256) {
        ASSERT_EQ(cache_search(first, 1000), kept);
        searches++;
    }
    ASSERT_EQ(cache_get(first), 0u) << "no clearing in 256 markings";
    for (int m = 1; m <= 254; m++)  // the counter now at 254
        ASSERT_EQ(cache_search(first, 1000), kept);
    cache_destroy(first);

    glyph_cache *next = cache_init();
    EXPECT_EQ(cache_search(next, 1000), nullptr);  // the map is new
    EXPECT_EQ(kept->codepoint, 1000u);
    g = glyph(2000);
    EXPECT_EQ(cache_insert(next, &g, s), nullptr);  // slot s is still marked
    const font_glyph *zero = cache_insert(next, &g, 0);  // marking 255
    EXPECT_EQ(zero, kept - s);  // the same slot table
    // Marking 256 clears first: afterwards slot 0 is free again.
    g = glyph(3000);
    unsigned int t = cache_get(next);
    EXPECT_NE(t, 0u);
    EXPECT_NE(cache_insert(next, &g, t), nullptr);
    EXPECT_EQ(cache_get(next), 0u);
    cache_destroy(next);
    cache_destroy(nullptr);
}

}  // namespace
