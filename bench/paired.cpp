/*
 * Times two callbacks with the steady clock and keeps one entry per iteration in three parallel
 * vectors, which are reduced to median counters after the loop.
 */
#include "paired.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

static double seconds_of(const paired_run &r)
{
    auto start = std::chrono::steady_clock::now();
    r.run(r.arg);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void paired_measure(benchmark::State &state, paired_run first, paired_run second)
{
    std::vector<double> first_s, second_s, ratios;
    bool first_leads = true;
    for (auto _ : state) {
        double a, b;
        if (first_leads) {
            a = seconds_of(first);
            b = seconds_of(second);
        } else {
            b = seconds_of(second);
            a = seconds_of(first);
        }
        first_leads = !first_leads;
        first_s.push_back(a);
        second_s.push_back(b);
        // Dividing within each pair is not the same as dividing the medians: pairs 1/1, 2/4 and
        // 9/3 give a median ratio of 1, while the medians 2 and 3 would give 0.67.
        ratios.push_back(a / b);
    }
    // median indexes v[n / 2 - 1] for an even n, so it must not be given an empty list.
    if (ratios.empty())
        return;
    state.counters["ratio"] = median(ratios);
    state.counters[std::string(first.name) + "_ms"] = median(first_s) * 1e3;
    state.counters[std::string(second.name) + "_ms"] = median(second_s) * 1e3;
}
