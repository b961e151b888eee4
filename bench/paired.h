// Two runs timed alternately inside one benchmark loop, for ratios that
// hold on a noisy machine.
//
// Every iteration times both runs back to back, so a slow spell of the
// machine (frequency changes, other load) falls on both alike; the order
// flips every iteration, so neither side always runs on caches the other
// warmed. The ratio reported is the median over the iterations of
// first / second, which a spell that hit only one side of a few pairs does
// not move; the medians of either side's times are reported beside it.
#ifndef PAIRED_H
#define PAIRED_H

#include <benchmark/benchmark.h>

typedef struct paired_run {
    const char *name;        // counter "<name>_ms" holds its median time
    void (*run)(void *arg);
    void *arg;
} paired_run;

// Runs the benchmark loop over first and second; sets the counters "ratio"
// (first / second), "<first>_ms" and "<second>_ms".
void paired_measure(benchmark::State &state, paired_run first, paired_run second);

#endif
