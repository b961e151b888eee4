// Parallel warm-up: the fields of a list of new glyphs are generated on
// several threads and converted and placed in list order, exactly as the
// same requests made one by one.
//
// Balance: the workers first estimate each job's cost (texels times outline
// vertices); the dearest jobs, one per thread, start first, so that no large
// glyph starts last and runs on alone, and the others follow in list order.
// Placement keeps list order and stays on the calling thread, which places
// every position that is ready between its own jobs and, once no job is
// left to start, as the last fields come in.
#include <math.h>
#include <stddef.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <stb_truetype.h>

#include "cache.h"
#include "font.h"
#include "font_private.h"

namespace {

struct field_job {
    unsigned int code;
    double cost;  // expected: texels times outline vertices
    int generated;
    bool done;
    msdf_Result field;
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
        jobs.push_back(field_job{codes[i], 0.0, 0, false, msdf_Result{}});
    }
    return jobs;
}

// The generator's work grows with the bitmap's texels times the edges each
// measures; a glyph the checks refuse costs nothing.
double expected_cost(const font_atlas *atlas, unsigned int code)
{
    stbtt_fontinfo *stb = (stbtt_fontinfo *)&atlas->priv.stb;
    int idx = font_glyph_index(atlas, code);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (idx == font_glyph_refused || !stbtt_GetGlyphBox(stb, idx, &x0, &y0, &x1, &y1))
        return 0.0;
    stbtt_vertex *verts = NULL;
    int vertices = stbtt_GetGlyphShape(stb, idx, &verts);
    stbtt_FreeShape(stb, verts);
    double w = msdf_bitmapSide(x0, x1, glyph_border, atlas->priv.scale);
    double h = msdf_bitmapSide(y0, y1, glyph_border, atlas->priv.scale);
    return w * h * vertices;
}

// What the threads of one warm-up share. Placement state (next_place, the
// cache, the atlas's texels and priv.msdf, the records) is touched by the
// calling thread alone.
struct warm_up_run {
    font_atlas *atlas;
    const unsigned int *codes;
    size_t count;
    const font_glyph **records;
    std::vector<field_job> jobs;
    std::unordered_map<unsigned int, size_t> job_of;
    unsigned int threads;

    std::atomic<size_t> next_estimate{0};
    std::atomic<size_t> next_job{0};
    std::vector<size_t> order;  // the dearest jobs, then the others in list order

    std::mutex lock;
    std::condition_variable ordered_cv;
    std::condition_variable done_cv;
    size_t estimated = 0;  // jobs whose cost is known
    bool ordered = false;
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
    run->ordered = true;
    run->ordered_cv.notify_all();
}

// Estimates while jobs are left; the thread that completes the last
// estimate orders the jobs.
void estimate_jobs(warm_up_run *run)
{
    for (size_t j = run->next_estimate++; j < run->jobs.size(); j = run->next_estimate++) {
        run->jobs[j].cost = expected_cost(run->atlas, run->jobs[j].code);
        std::lock_guard<std::mutex> held(run->lock);
        if (++run->estimated == run->jobs.size())
            order_jobs(run);
    }
}

// Threads wait for the estimates still being made, not for threads still
// starting.
void wait_for_order(warm_up_run *run)
{
    std::unique_lock<std::mutex> held(run->lock);
    run->ordered_cv.wait(held, [run] { return run->ordered; });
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
            // A field is kept until the end: a glyph evicted by later ones
            // in a long list may be placed again.
            field_job &f = run->jobs[job->second];
            if (f.generated)
                atlas->priv.msdf = f.field;
            g = font_place(atlas, code, f.generated);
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

// Called on the calling thread with the lock held: places every position
// that is ready, in order.
void place_ready(warm_up_run *run, std::unique_lock<std::mutex> *held)
{
    while (run->next_place < run->count && ready(run, run->next_place)) {
        size_t i = run->next_place;
        held->unlock();
        place(run, i);
        held->lock();
        run->next_place = i + 1;
    }
}

void generate_jobs(warm_up_run *run, bool placer)
{
    if (run->threads > 1) {
        estimate_jobs(run);
        wait_for_order(run);
    }
    for (size_t k = run->next_job++; k < run->jobs.size(); k = run->next_job++) {
        field_job &f = run->jobs[run->threads > 1 ? run->order[k] : k];
        f.generated = font_generate(run->atlas, f.code, &f.field);
        std::unique_lock<std::mutex> held(run->lock);
        f.done = true;
        if (placer)
            place_ready(run, &held);
        else
            run->done_cv.notify_one();
    }
}

// The calling thread's share: jobs while any is left to start, then the
// placement of the rest as their fields come in.
void generate_and_place(warm_up_run *run)
{
    generate_jobs(run, true);
    std::unique_lock<std::mutex> held(run->lock);
    for (;;) {
        place_ready(run, &held);
        if (run->next_place == run->count)
            break;
        run->done_cv.wait(held, [run] { return ready(run, run->next_place); });
    }
}

unsigned int thread_count(unsigned int asked, size_t jobs)
{
    unsigned int cores = std::thread::hardware_concurrency();
    unsigned int n = cores ? cores : 1;
    if (asked && asked < n)
        n = asked;
    if (jobs < n)
        n = jobs ? (unsigned int)jobs : 1;
    return n;
}

}  // namespace

void font_warm_up(font_atlas *atlas, const unsigned int *codes, size_t count, unsigned int threads,
                  const font_glyph **records)
{
    if (!font_is_loaded(atlas) || !codes) {
        for (size_t i = 0; records && i < count; i++)
            records[i] = NULL;
        return;
    }
    warm_up_run run;
    run.atlas = atlas;
    run.codes = codes;
    run.count = count;
    run.records = records;
    run.jobs = jobs_for(atlas, codes, count, &run.job_of);
    run.threads = thread_count(threads, run.jobs.size());

    std::vector<std::thread> workers;
    for (unsigned int t = 1; t < run.threads; t++)
        workers.emplace_back(generate_jobs, &run, false);
    generate_and_place(&run);
    for (std::thread &w : workers)
        w.join();

    for (field_job &f : run.jobs)
        if (f.generated)
            atlas->priv.ctx.free(f.field.rgb, atlas->priv.ctx.ctx);
}
