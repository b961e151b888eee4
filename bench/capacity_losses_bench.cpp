// Where a short warm-up's time goes besides generating fields, each part
// timed alone (medians of the iterations):
//   thread_start/N   starting and joining N - 1 threads that do nothing,
//                    what a warm-up paid on every call before the pool;
//   pool_wake/N      one worker_pool_run of an empty body on N - 1 helpers,
//                    what it pays now;
//   placement/SET    converting and placing every field of the set, on one
//                    thread (it runs beside generation, one thread at a
//                    time);
//   arena_to_malloc/SET  generating the set through a work arena against
//                    through malloc, on one thread: paired ratio.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "capacity_sets.h"
#include "font.h"
#include "font_private.h"
#include "median.h"
#include "paired.h"
#include "work_arena.h"
#include "worker_pool.h"

namespace {

unsigned int every_core(void)
{
    return worker_pool_max_helpers() + 1;
}

void nothing(void *, unsigned int) {}

void bm_thread_start(benchmark::State &state)
{
    unsigned int n = every_core();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (unsigned int t = 1; t < n; t++)
            threads.emplace_back(nothing, nullptr, t);
        for (std::thread &t : threads)
            t.join();
    }
    state.counters["threads"] = n;
}

void bm_pool_wake(benchmark::State &state)
{
    unsigned int n = every_core();
    worker_pool_run(n - 1, nothing, nullptr);  // the pool's threads exist
    for (auto _ : state)
        worker_pool_run(n - 1, nothing, nullptr);
    state.counters["threads"] = n;
}

font_atlas *loaded(const code_set *set)
{
    font_atlas *at = font_init();
    if (font_load(at, set->path) != 0) {
        font_free(at);
        return nullptr;
    }
    return at;
}

void bm_placement(benchmark::State &state, int id)
{
    const code_set *set = code_set_get(id);
    std::vector<double> seconds;
    for (auto _ : state) {
        font_atlas *at = loaded(set);
        if (!at) {
            state.SkipWithError("font_load failed");
            return;
        }
        std::vector<msdf_Result> fields(set->codes.size());
        std::vector<int> generated(set->codes.size());
        for (size_t i = 0; i < fields.size(); i++)
            generated[i] = font_generate(at, set->codes[i], &fields[i]);
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < fields.size(); i++) {
            if (generated[i])
                at->priv.msdf = fields[i];
            font_place(at, set->codes[i], generated[i]);
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds.push_back(took.count());
        state.SetIterationTime(took.count());
        for (size_t i = 0; i < fields.size(); i++)
            if (generated[i])
                at->priv.ctx.free(fields[i].rgb, at->priv.ctx.ctx);
        font_free(at);
    }
    state.counters["glyphs"] = (double)set->codes.size();
    state.counters["placement_ms"] = median_of(seconds) * 1e3;
}

struct arena_run {
    font_atlas *atlas;
    const code_set *set;
    bool through_arena;
};

// Every field of the set, each kept until the end as a warm-up keeps them.
void generate_kept(void *arg)
{
    arena_run *r = (arena_run *)arg;
    work_arena arena;
    font_atlas reader = *r->atlas;
    if (r->through_arena)
        reader.priv.ctx = work_arena_context(&arena);
    std::vector<msdf_Result> fields(r->set->codes.size());
    std::vector<int> generated(fields.size());
    for (size_t i = 0; i < fields.size(); i++) {
        arena_mark mark = work_arena_mark(&arena);
        generated[i] = font_generate(&reader, r->set->codes[i], &fields[i]);
        if (r->through_arena)
            work_arena_keep_only(&arena, mark, generated[i] ? fields[i].rgb : NULL,
                                 generated[i] ? 12u * fields[i].width * fields[i].height : 0);
    }
    for (size_t i = 0; i < fields.size(); i++)
        if (generated[i] && !r->through_arena)
            reader.priv.ctx.free(fields[i].rgb, reader.priv.ctx.ctx);
    work_arena_release(&arena);
}

void bm_arena_to_malloc(benchmark::State &state, int id)
{
    const code_set *set = code_set_get(id);
    font_atlas *at = loaded(set);
    if (!at) {
        state.SkipWithError("font_load failed");
        return;
    }
    arena_run in_arena = {at, set, true}, in_malloc = {at, set, false};
    paired_measure(state, paired_run{"arena", generate_kept, &in_arena},
                   paired_run{"malloc", generate_kept, &in_malloc});
    font_free(at);
}

int register_loss_benchmarks(void)
{
    benchmark::RegisterBenchmark("capacity_losses/thread_start", bm_thread_start)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("capacity_losses/pool_wake", bm_pool_wake)
        ->Unit(benchmark::kMicrosecond);
    for (int id = 0; id < code_set_count; id++) {
        std::string set = code_set_name(id);
        benchmark::RegisterBenchmark(("capacity_losses/placement/" + set).c_str(), bm_placement, id)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(9);
        benchmark::RegisterBenchmark(("ratio/arena_to_malloc/" + set).c_str(), bm_arena_to_malloc, id)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    }
    return 0;
}

const int registered = register_loss_benchmarks();

}  // namespace
