// The warm-up against what the machine can give: every iteration measures
// the capacity (capacity.h) on the work of generating a set's fields, then
// times font_warm_up of the set into a fresh atlas on one thread and on one
// per core, several times each, alternately, and once on every core in a new
// process (ms_all_first: the first call, which starts the pool's threads),
// and once on every core profiled: share_* are its parts as shares of its
// threads x wall time (warm_up_profile.h), generation_inflation its time
// generating over one process's alone, the same work.
// Per iteration, speedup =
// median time(1 thread) / median time(every core) and fraction = speedup /
// capacity; the counters are the medians over the iterations. Loading the
// font is outside every timing.
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "capacity.h"
#include "capacity_sets.h"
#include "font.h"
#include "font_private.h"
#include "median.h"
#include "warm_up_profile.h"
#include "worker_pool.h"

namespace {

const int iterations = 5;
const int warm_ups_each = 7;  // per thread count and iteration

struct generation_work {
    const font_atlas *atlas;
    const code_set *set;
};

// The generator's share of a warm-up: every field, released at once.
void generate_set(void *arg)
{
    const generation_work *w = (const generation_work *)arg;
    for (unsigned int code : w->set->codes) {
        msdf_Result field;
        if (font_generate(w->atlas, code, &field))
            w->atlas->priv.ctx.free(field.rgb, w->atlas->priv.ctx.ctx);
    }
}

// Seconds of one warm-up of the set into a freshly loaded atlas, or -1;
// profile (may be null) takes the threads' time apart.
double time_warm_up(const code_set *set, unsigned int threads, warm_up_profile *profile = nullptr)
{
    font_atlas *at = font_init();
    if (font_load(at, set->path) != 0) {
        font_free(at);
        return -1;
    }
    auto start = std::chrono::steady_clock::now();
    font_warm_up_profiled(at, set->codes.data(), set->codes.size(), threads, NULL, profile);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    font_free(at);
    return took.count();
}

// A profiled warm-up's parts as shares of its threads x wall time, and its
// generation against one process alone generating the same fields.
struct profile_shares {
    std::vector<double> starting, estimating, generating, placing, finishing, inflation;
};

void add_shares(const warm_up_profile &p, double alone_s, profile_shares *s)
{
    double whole = p.threads * p.wall;
    s->starting.push_back(p.starting / whole);
    s->estimating.push_back(p.estimating / whole);
    s->generating.push_back(p.generating / whole);
    s->placing.push_back(p.placing / whole);
    s->finishing.push_back(p.finishing / whole);
    s->inflation.push_back(p.generating / alone_s);
}

void report_shares(benchmark::State &state, const profile_shares &s)
{
    state.counters["share_starting"] = median_of(s.starting);
    state.counters["share_estimating"] = median_of(s.estimating);
    state.counters["share_generating"] = median_of(s.generating);
    state.counters["share_placing"] = median_of(s.placing);
    state.counters["share_finishing"] = median_of(s.finishing);
    state.counters["generation_inflation"] = median_of(s.inflation);
}

// A warm-up on every core as a program's first: in a new process, where no
// pool thread has started yet.
double first_warm_up(void *set)
{
    return time_warm_up((const code_set *)set, 0);
}

bool capacity_of(const code_set *set, int rounds, capacity_figure *out)
{
    font_atlas *at = font_init();
    bool measured = false;
    if (font_load(at, set->path) == 0) {
        generation_work work = {at, set};
        measured = measure_capacity(generate_set, &work, rounds, out);
    }
    font_free(at);
    return measured;
}

void bm_warm_up_capacity(benchmark::State &state, int id, int rounds)
{
    const code_set *set = code_set_get(id);
    std::vector<double> capacity, alone_ms, slowest_ms, one_ms, all_ms, first_ms, speedup, fraction;
    profile_shares shares;
    for (auto _ : state) {
        capacity_figure cap;
        if (!capacity_of(set, rounds, &cap)) {
            state.SkipWithError("capacity not measured");
            return;
        }
        std::vector<double> one, all;
        for (int k = 0; k < warm_ups_each; k++) {
            bool one_first = k % 2 == 0;
            double a = time_warm_up(set, one_first ? 1 : 0);
            double b = time_warm_up(set, one_first ? 0 : 1);
            if (a < 0 || b < 0) {
                state.SkipWithError("font_load failed");
                return;
            }
            one.push_back(one_first ? a : b);
            all.push_back(one_first ? b : a);
        }
        double first = seconds_in_new_process(first_warm_up, (void *)set);
        if (first < 0) {
            state.SkipWithError("first warm-up not measured");
            return;
        }
        first_ms.push_back(first * 1e3);
        warm_up_profile profile;
        if (time_warm_up(set, 0, &profile) < 0) {
            state.SkipWithError("font_load failed");
            return;
        }
        add_shares(profile, cap.alone_s, &shares);
        double s = median_of(one) / median_of(all);
        capacity.push_back(cap.capacity);
        alone_ms.push_back(cap.alone_s * 1e3);
        slowest_ms.push_back(cap.slowest_s * 1e3);
        one_ms.push_back(median_of(one) * 1e3);
        all_ms.push_back(median_of(all) * 1e3);
        speedup.push_back(s);
        fraction.push_back(s / cap.capacity);
        state.SetIterationTime(median_of(one) + median_of(all));
    }
    state.counters["glyphs"] = (double)set->codes.size();
    state.counters["cores"] = (double)worker_pool_max_helpers() + 1;
    state.counters["capacity"] = median_of(capacity);
    state.counters["alone_ms"] = median_of(alone_ms);
    state.counters["slowest_ms"] = median_of(slowest_ms);
    state.counters["ms_1"] = median_of(one_ms);
    state.counters["ms_all"] = median_of(all_ms);
    state.counters["ms_all_first"] = median_of(first_ms);
    state.counters["speedup"] = median_of(speedup);
    state.counters["fraction"] = median_of(fraction);
    report_shares(state, shares);
}

int register_capacity_benchmarks(void)
{
    // Rounds per process: a few hundred milliseconds of work in each.
    static const int rounds[code_set_count] = {10, 4};
    for (int id = 0; id < code_set_count; id++)
        benchmark::RegisterBenchmark(("warm_up_capacity/" + std::string(code_set_name(id))).c_str(),
                                     bm_warm_up_capacity, id, rounds[id])
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
    benchmark::AddCustomContext("note warm_up_capacity",
                                "capacity = N x (one process alone) / (slowest of N processes), N ="
                                " cores, each generating the set's fields; speedup = time(1 thread)"
                                " / time(every core) of font_warm_up; fraction = speedup / capacity;"
                                " medians of the iterations");
    return 0;
}

const int registered = register_capacity_benchmarks();

}  // namespace
