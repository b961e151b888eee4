// The parallel warm-up of a glyph set's printable ASCII codes: font_warm_up
// into a fresh atlas on 1, 2, 4 and every core (0 threads). Loading the
// font (~60 ms, its hash map) is outside the timing. Every iteration warms
// up once per thread count, in an order that turns round each iteration;
// speedup_N is the median over the iterations of time(1) / time(N), and
// ms_N the median of time(N).
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "font.h"
#include "glyph_sets.h"
#include "median.h"

static const unsigned int thread_counts[] = {1, 2, 4, 0};  // 0: one per core
static const int count_of_counts = sizeof thread_counts / sizeof thread_counts[0];

static std::string count_name(unsigned int threads)
{
    return threads ? std::to_string(threads) : std::string("all");
}

// Seconds of one warm-up of codes into a freshly loaded atlas; -1 when the
// font does not load.
static double time_warm_up(const char *path, const unsigned int *codes, size_t count,
                           unsigned int threads)
{
    font_atlas *at = font_init();
    if (font_load(at, path) != 0) {
        font_free(at);
        return -1;
    }
    auto start = std::chrono::steady_clock::now();
    font_warm_up(at, codes, count, threads, NULL);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    font_free(at);
    return took.count();
}

static void bm_warm_up(benchmark::State &state, int id)
{
    const glyph_set *s = glyph_set_get(id);
    std::vector<unsigned int> codes;
    for (int c = set_first_code; c <= set_last_code; c++)
        codes.push_back((unsigned int)c);
    std::vector<double> seconds[count_of_counts], speedups[count_of_counts];
    int turn = 0;
    for (auto _ : state) {
        double took[count_of_counts], total = 0;
        for (int k = 0; k < count_of_counts; k++) {
            int c = (k + turn) % count_of_counts;
            took[c] = time_warm_up(s->path, codes.data(), codes.size(), thread_counts[c]);
            if (took[c] < 0) {
                state.SkipWithError("font_load failed");
                return;
            }
            total += took[c];
        }
        turn++;
        state.SetIterationTime(total);
        for (int c = 0; c < count_of_counts; c++) {
            seconds[c].push_back(took[c]);
            speedups[c].push_back(took[0] / took[c]);
        }
    }
    for (int c = 0; c < count_of_counts; c++) {
        std::string n = count_name(thread_counts[c]);
        state.counters["ms_" + n] = median_of(seconds[c]) * 1e3;
        if (c > 0)
            state.counters["speedup_" + n] = median_of(speedups[c]);
    }
    state.counters["cores"] = (double)std::thread::hardware_concurrency();
}

static int register_warm_up_benchmarks(void)
{
    // Each iteration also loads the font four times, untimed.
    static const int iterations = 25;
    for (int id = 0; id < set_count; id++)
        benchmark::RegisterBenchmark(("warm_up/printable_ascii/" + std::string(glyph_set_name(id)))
                                         .c_str(),
                                     bm_warm_up, id)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
    benchmark::AddCustomContext("note warm_up",
                                "time: the four warm-ups of an iteration together, loads"
                                " excluded; speedup_N = time(1 thread) / time(N threads)");
    return 0;
}

static const int registered = register_warm_up_benchmarks();
