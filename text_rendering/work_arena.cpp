// Work arenas and the process-wide store of chunks they are cut from.
#include "work_arena.h"

#include <stdlib.h>

#include <mutex>

#include "util.h"

namespace {

const size_t chunk_bytes = 256 * 1024;   // a few glyphs' fields and working arrays
const size_t store_bound = 64u << 20;    // bytes the store keeps for later tasks
const size_t block_alignment = 16;       // as malloc's

// Holds chunks between tasks; kept_bytes is the sum of the sizes in kept, and take_chunk and
// give_back change both under lock.
struct chunk_store {
    std::mutex lock;
    std::vector<arena_chunk> kept;
    size_t kept_bytes = 0;

    ~chunk_store()
    {
        for (arena_chunk &c : kept)
            efree(c.bytes);
    }
} store;

// A chunk of at least size bytes: a kept one when one is large enough.
arena_chunk take_chunk(size_t size)
{
    {
        std::lock_guard<std::mutex> held(store.lock);
        // Searched from the end, so chunks given back last go out first; the first that fits is
        // taken, even if far larger than asked.
        for (size_t i = store.kept.size(); i-- > 0;)
            if (store.kept[i].size >= size) {
                arena_chunk c = store.kept[i];
                store.kept.erase(store.kept.begin() + (ptrdiff_t)i);
                store.kept_bytes -= c.size;
                return c;
            }
    }
    size_t bytes = size > chunk_bytes ? size : chunk_bytes;
    return arena_chunk{(unsigned char *)emalloc(bytes), bytes};
}

void give_back(const std::vector<arena_chunk> &chunks)
{
    std::lock_guard<std::mutex> held(store.lock);
    for (const arena_chunk &c : chunks) {
        if (store.kept_bytes + c.size <= store_bound) {
            store.kept.push_back(c);
            store.kept_bytes += c.size;
        } else {
            efree(c.bytes);
        }
    }
}

size_t aligned(size_t n)
{
    // Rounding up by mask needs a power of two: 20 becomes 35 & ~15, which is 32.
    return (n + block_alignment - 1) & ~(block_alignment - 1);
}

void *cut(size_t size, void *ctx)
{
    work_arena *a = (work_arena *)ctx;
    size_t start = aligned(a->used);
    // used is not rounded, so start can pass the chunk's end: a 262150-byte chunk cut full gives
    // start 262160. That is tested first because the subtraction would wrap around.
    if (!a->chunks.empty() && start <= a->chunks[a->current].size &&
        size <= a->chunks[a->current].size - start) {
        a->used = start + size;
        return a->chunks[a->current].bytes + start;
    }
    // The next chunk in order when it is large enough, or a new one there.
    size_t next = a->chunks.empty() ? 0 : a->current + 1;
    // Inserting leaves a chunk that is too small in place for later cuts, and the chunks before it
    // keep their indices, so marks taken earlier stay valid.
    if (next == a->chunks.size() || a->chunks[next].size < size)
        a->chunks.insert(a->chunks.begin() + (ptrdiff_t)next, take_chunk(size));
    a->current = next;
    a->used = size;
    return a->chunks[next].bytes;
}

bool holds(const work_arena *a, const void *block)
{
    const unsigned char *p = (const unsigned char *)block;
    for (const arena_chunk &c : a->chunks)
        if (p >= c.bytes && p < c.bytes + c.size)
            return true;
    return false;
}

void release_block(void *block, void *ctx)
{
    if (block && !holds((const work_arena *)ctx, block))
        free(block);
}

}  // namespace

msdf_AllocCtx work_arena_context(work_arena *arena)
{
    return msdf_AllocCtx{cut, release_block, arena};
}

arena_mark work_arena_mark(const work_arena *arena)
{
    return arena_mark{arena->current, arena->used};
}

void work_arena_keep_only(work_arena *arena, arena_mark mark, const void *block, size_t size)
{
    if (!block) {
        arena->current = mark.chunk;
        arena->used = mark.used;
        return;
    }
    const unsigned char *p = (const unsigned char *)block;
    for (size_t c = mark.chunk; c <= arena->current && c < arena->chunks.size(); c++) {
        const arena_chunk &chunk = arena->chunks[c];
        // In the mark's own chunk the bytes below mark.used belong to older blocks, so a block
        // there does not match.
        size_t from = c == mark.chunk ? mark.used : 0;
        if (p >= chunk.bytes + from && p < chunk.bytes + chunk.size) {
            arena->current = c;
            // With mark.used 100, a 50-byte block cut at offset 112 leaves used at 162; later
            // chunks stay in the arena for cut to reuse.
            arena->used = (size_t)(p - chunk.bytes) + size;
            return;
        }
    }
}

void work_arena_release(work_arena *arena)
{
    give_back(arena->chunks);
    // The bytes now belong to the store or are freed, so the arena must forget them before it cuts
    // again.
    arena->chunks.clear();
    arena->current = 0;
    arena->used = 0;
}
