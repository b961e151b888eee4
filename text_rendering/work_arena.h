// Work arena: a bump allocator for one thread's share of a parallel task,
// handed to the generator as its allocator context.
//
// Concepts. Blocks are cut from chunks in order and are not released one by
// one: the generator's frees of arena blocks do nothing, and all of them go
// at once with work_arena_release. Chunks come from a process-wide store of
// chunks already touched, so a task run again finds its memory mapped and
// its pages present, and threads never share a chunk (nor, through the
// record's alignment, a cache line of the records). A free of a block the
// arena did not hand out (the font reader's outline arrays come from
// malloc) goes to free().
//
// A generation keeps only its result: work_arena_keep_only rolls the arena
// back to the end of that block, so the working arrays of the next
// generation reuse the bytes of this one's.
//
// Running out of memory ends the program with status 1, as emalloc does.
#ifndef WORK_ARENA_H
#define WORK_ARENA_H

#include <stddef.h>

#include <vector>

#include "msdf/msdf.h"

struct arena_chunk {
    unsigned char *bytes;
    size_t size;
};

struct alignas(64) work_arena {
    std::vector<arena_chunk> chunks;  // in cutting order
    size_t current = 0;               // chunk being cut
    size_t used = 0;                  // bytes cut from chunks[current]
};

// A place in the arena's cutting order.
struct arena_mark {
    size_t chunk;
    size_t used;
};

// The allocator context that cuts blocks from arena.
msdf_AllocCtx work_arena_context(work_arena *arena);
arena_mark work_arena_mark(const work_arena *arena);
// Back to the end of block (size bytes as asked), a block cut after mark
// after which every block cut is released; back to mark itself when block is
// null. A block not cut after mark changes nothing.
void work_arena_keep_only(work_arena *arena, arena_mark mark, const void *block, size_t size);
// Gives every chunk back to the store (or to the system, past the store's
// bound); the arena is empty and usable again.
void work_arena_release(work_arena *arena);

#endif
