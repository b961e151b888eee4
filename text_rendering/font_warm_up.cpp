// Parallel warm-up: the fields of a list of new glyphs are generated on
// several threads and converted and placed in list order, exactly as the
// same requests made one by one.
//
// Threads: the calling thread and helpers from the process's worker pool
// (worker_pool.h), which outlives the call, so a short warm-up does not pay
// for starting threads. Helpers that come late find less work or none.
//
// Balance: the calling thread estimates each job's cost (the bitmap's
// texels) before it wakes the helpers, so no thread ever waits for an
// order; the dearest jobs, one per thread, start first, so that no large
// glyph starts last and runs on alone, and the others follow in list order.
//
// Placement keeps list order. Whichever thread finishes a field places every
// position that is ready from the next one on, one thread at a time, so the
// atlas fills while fields are still generated and no thread waits for a
// placer.
//
// Memory: each thread generates into an arena of its own (work_arena.h),
// converts the field there into its tile's bytes and drops the working
// arrays after them; the bytes live until the end of the call, as a glyph
// evicted by later ones in a long list may be placed again.
#include <math.h>
#include <stddef.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <stb_truetype.h>

#include "cache.h"
#include "font.h"
#include "font_options.h"
#include "font_private.h"
#include "warm_up_profile.h"
#include "work_arena.h"
#include "worker_pool.h"

namespace {

// Aligned so that threads finishing neighbouring jobs share no cache line.
struct alignas(64) field_job {
    unsigned int code;
    double cost;  // expected: texels times outline vertices
    int generated;
    bool done;    // under the run's lock
    msdf_Result field;
    unsigned char *tile;       // the field's bytes, converted where it was generated
    int32_t tile_w, tile_h;    // texels
};

// The distinct code points of the list that the cache does not hold now.
std::vector<field_job> jobs_for(const font_atlas *atlas, const unsigned int *codes, size_t count,
                                std::unordered_map<unsigned int, size_t> *job_of)
{
    std::vector<field_job> jobs;
    for (size_t i = 0; i < count; i++) {
        if (job_of->count(codes[i]) || cache_peek(atlas->cache, codes[i]))
            continue;
        (*job_of)[codes[i]] = jobs.size();
        field_job job;
        job.code = codes[i];
        job.cost = 0.0;
        job.generated = 0;
        job.done = false;
        job.field = msdf_Result{};
        job.tile = NULL;
        job.tile_w = job.tile_h = 0;
        jobs.push_back(job);
    }
    return jobs;
}

// The culled field measures about the same few edges at every texel, so
// the generator's work grows with the bitmap's texels; reading the box is
// cheap enough for one thread to estimate every job before the helpers come.
// A glyph the checks refuse costs nothing.
double expected_cost(const font_atlas *atlas, unsigned int code)
{
    stbtt_fontinfo *stb = (stbtt_fontinfo *)&atlas->priv.stb;
    int idx = font_glyph_index(atlas, code);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (idx == font_glyph_refused || !stbtt_GetGlyphBox(stb, idx, &x0, &y0, &x1, &y1))
        return 0.0;
    // The border the request will use: the atlas options may change it.
    uint32_t border = font_border_for_box(&atlas->options, x0, y0, x1, y1, atlas->priv.scale, glyph_w);
    double w = msdf_bitmapSide(x0, x1, border, atlas->priv.scale);
    double h = msdf_bitmapSide(y0, y1, border, atlas->priv.scale);
    return w * h;
}

// Seconds since an arbitrary start, read only when a profile is asked for.
double seconds_now(bool profiled)
{
    if (!profiled)
        return 0.0;
    std::chrono::duration<double> t = std::chrono::steady_clock::now().time_since_epoch();
    return t.count();
}

// One thread's profile figures, on a cache line of its own.
struct alignas(64) thread_times {
    bool joined;
    double entered, left;  // seconds_now
    double estimating, generating, placing;
};

// What the threads of one warm-up share. Placement state (next_place, the
// cache, the atlas's texels and priv.msdf, the records) is touched by one
// thread at a time: the one that set `placing`.
struct warm_up_run {
    font_atlas *atlas;
    const unsigned int *codes;
    size_t count;
    const font_glyph **records;
    std::vector<field_job> jobs;
    std::unordered_map<unsigned int, size_t> job_of;
    unsigned int threads;

    // Per thread, by helper number. font_generate reads the atlas alone and
    // allocates through priv.ctx: each thread generates from a copy of the
    // record whose context is its own arena. The copies are made before any
    // thread starts, as placement writes the record.
    std::vector<work_arena> arenas;
    std::vector<font_atlas> readers;
    bool profiled;
    std::vector<thread_times> times;  // by helper number, when profiled

    std::atomic<size_t> next_job{0};
    std::vector<size_t> order;  // the dearest jobs, then the others in list order

    std::mutex lock;
    bool placing = false;
    size_t next_place = 0;
};

// The `threads` dearest jobs, dearest first, then the others in list order.
void order_jobs(warm_up_run *run)
{
    std::vector<size_t> by_cost(run->jobs.size());
    for (size_t j = 0; j < by_cost.size(); j++)
        by_cost[j] = j;
    size_t dear = std::min<size_t>(run->threads, by_cost.size());
    std::partial_sort(by_cost.begin(), by_cost.begin() + dear, by_cost.end(),
                      [run](size_t a, size_t b) {
                          return run->jobs[a].cost > run->jobs[b].cost ||
                                 (run->jobs[a].cost == run->jobs[b].cost && a < b);
                      });
    std::vector<bool> first(run->jobs.size(), false);
    run->order.assign(by_cost.begin(), by_cost.begin() + dear);
    for (size_t k = 0; k < dear; k++)
        first[by_cost[k]] = true;
    for (size_t j = 0; j < run->jobs.size(); j++)
        if (!first[j])
            run->order.push_back(j);
}

// Every job's cost, then the order; before any helper is asked.
void estimate_jobs(warm_up_run *run)
{
    for (field_job &job : run->jobs)
        job.cost = expected_cost(run->atlas, job.code);
    order_jobs(run);
}

// Position i can be placed once the field of its job is done; a code
// without a job is answered from the cache or generated on the spot.
bool ready(const warm_up_run *run, size_t i)
{
    auto job = run->job_of.find(run->codes[i]);
    return job == run->job_of.end() || run->jobs[job->second].done;
}

// The one-by-one request at position i, with the field generated ahead.
void place(warm_up_run *run, size_t i)
{
    font_atlas *atlas = run->atlas;
    unsigned int code = run->codes[i];
    const font_glyph *g = cache_search(atlas->cache, code);
    if (!g) {
        auto job = run->job_of.find(code);
        if (job != run->job_of.end()) {
            field_job &f = run->jobs[job->second];
            g = f.generated ? font_place_tile(atlas, code, f.tile, f.tile_w, f.tile_h)
                            : font_place(atlas, code, 0);
        } else {
            // Held at the start, evicted since: generate it again.
            int generated = font_generate(atlas, code, &atlas->priv.msdf);
            g = font_place(atlas, code, generated);
            if (generated)
                atlas->priv.ctx.free(atlas->priv.msdf.rgb, atlas->priv.ctx.ctx);
        }
    }
    if (run->records)
        run->records[i] = g;
}

// With the lock held: unless another thread is placing, places every
// position that is ready, in order, the lock released around each.
void place_ready(warm_up_run *run, std::unique_lock<std::mutex> *held)
{
    if (run->placing)
        return;  // that thread sees what is ready before it stops
    run->placing = true;
    while (run->next_place < run->count && ready(run, run->next_place)) {
        size_t i = run->next_place;
        held->unlock();
        place(run, i);
        held->lock();
        run->next_place = i + 1;
    }
    run->placing = false;
}

// One field into the thread's arena, converted there into its tile's bytes
// (so that placement, one thread at a time, only copies them); the arena
// then keeps the field and the bytes alone.
void generate(const font_atlas *reader, work_arena *arena, field_job *f)
{
    arena_mark mark = work_arena_mark(arena);
    f->generated = font_generate(reader, f->code, &f->field);
    if (!f->generated) {
        work_arena_keep_only(arena, mark, NULL, 0);
        return;
    }
    int32_t w, h;
    font_tile_extent(&f->field, &w, &h);
    size_t row_bytes = texel_bytes * (size_t)w;
    size_t bytes = row_bytes * (size_t)h;
    bytes = bytes ? bytes : 1;  // a block for an empty field too
    f->tile = (unsigned char *)reader->priv.ctx.alloc(bytes, reader->priv.ctx.ctx);
    font_convert_tile(reader, &f->field, f->tile, row_bytes, &f->tile_w, &f->tile_h);
    work_arena_keep_only(arena, mark, f->tile, bytes);
}

// A thread's share: jobs while any is left to start, each followed by the
// placement of what is ready.
void generate_and_place(void *shared, unsigned int helper)
{
    warm_up_run *run = (warm_up_run *)shared;
    bool p = run->profiled;
    thread_times dummy = {}, *t = p ? &run->times[helper] : &dummy;
    t->joined = true;
    t->entered = seconds_now(p);
    work_arena *arena = &run->arenas[helper];
    const font_atlas *reader = &run->readers[helper];
    // Each part runs from the end of the one before, so none is left out.
    double mark = t->entered;
    for (size_t k = run->next_job++; k < run->jobs.size(); k = run->next_job++) {
        field_job *f = &run->jobs[run->threads > 1 ? run->order[k] : k];
        generate(reader, arena, f);
        double generated = seconds_now(p);
        std::unique_lock<std::mutex> held(run->lock);
        f->done = true;
        place_ready(run, &held);
        held.unlock();
        double placed = seconds_now(p);
        t->generating += generated - mark;
        t->placing += placed - generated;
        mark = placed;
    }
    t->left = mark;
}

unsigned int thread_count(unsigned int asked, size_t jobs)
{
    unsigned int n = worker_pool_max_helpers() + 1;
    if (asked && asked < n)
        n = asked;
    if (jobs < n)
        n = jobs ? (unsigned int)jobs : 1;
    return n;
}

// The figures of the threads that took part, summed; helpers that never
// came wait the whole call.
void fill_profile(const warm_up_run *run, double entry, double end, warm_up_profile *profile)
{
    *profile = warm_up_profile{};
    profile->wall = end - entry;
    profile->threads = run->threads;
    profile->jobs = run->jobs.size();
    for (const thread_times &t : run->times) {
        if (!t.joined) {
            profile->starting += profile->wall;
            continue;
        }
        profile->joined++;
        profile->starting += t.entered - entry - t.estimating;
        profile->estimating += t.estimating;
        profile->generating += t.generating;
        profile->placing += t.placing;
        profile->finishing += end - t.left;
    }
}

}  // namespace

void font_warm_up(font_atlas *atlas, const unsigned int *codes, size_t count, unsigned int threads,
                  const font_glyph **records)
{
    font_warm_up_profiled(atlas, codes, count, threads, records, NULL);
}

void font_warm_up_profiled(font_atlas *atlas, const unsigned int *codes, size_t count,
                           unsigned int threads, const font_glyph **records,
                           warm_up_profile *profile)
{
    double entry = seconds_now(profile != NULL);
    if (!font_is_loaded(atlas) || !codes) {
        for (size_t i = 0; records && i < count; i++)
            records[i] = NULL;
        if (profile)
            *profile = warm_up_profile{};
        return;
    }
    warm_up_run run;
    run.atlas = atlas;
    run.codes = codes;
    run.count = count;
    run.records = records;
    run.jobs = jobs_for(atlas, codes, count, &run.job_of);
    run.threads = thread_count(threads, run.jobs.size());
    run.arenas.resize(run.threads);
    run.readers.assign(run.threads, *atlas);
    for (unsigned int t = 0; t < run.threads; t++)
        run.readers[t].priv.ctx = work_arena_context(&run.arenas[t]);
    run.profiled = profile != NULL;
    if (run.profiled)
        run.times.assign(run.threads, thread_times{});
    if (run.threads > 1) {
        double start = seconds_now(run.profiled);
        estimate_jobs(&run);
        if (run.profiled)
            run.times[0].estimating = seconds_now(true) - start;
    }

    // Every field is done once the pool returns; what is left to place
    // (all of it for a list without new glyphs) is placed here.
    worker_pool_run(run.threads - 1, generate_and_place, &run);
    std::unique_lock<std::mutex> held(run.lock);
    place_ready(&run, &held);
    held.unlock();

    for (work_arena &a : run.arenas)
        work_arena_release(&a);
    if (profile)
        fill_profile(&run, entry, seconds_now(true), profile);
}
