// One loop over indices on several threads, for the bake's steps.
#ifndef BAKE_PARALLEL_H
#define BAKE_PARALLEL_H

#include <stddef.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

static const auto bake_progress_interval = std::chrono::milliseconds(100);

// Runs job(i) for i in [0, count) on `threads` threads, the calling one
// included unless it reports progress (then it calls progress(done, count)
// every bake_progress_interval until the jobs are done). Each thread takes
// `chunk` indices at a time.
template <typename Job>
void bake_parallel_for(size_t count, unsigned threads, size_t chunk,
                       const std::function<void(size_t, size_t)> &progress, Job job)
{
    std::atomic<size_t> next{0}, done{0};
    std::mutex finish_lock;
    std::condition_variable finished;
    auto work = [&]() {
        for (size_t first; (first = next.fetch_add(chunk)) < count;) {
            size_t end = std::min(count, first + chunk);
            for (size_t i = first; i < end; i++)
                job(i);
            if (done.fetch_add(end - first) + (end - first) == count) {
                std::lock_guard<std::mutex> hold(finish_lock);
                finished.notify_all();
            }
        }
    };
    bool watch = (bool)progress;
    std::vector<std::thread> workers;
    for (unsigned t = watch ? 0 : 1; t < threads; t++)
        workers.emplace_back(work);
    if (watch) {
        std::unique_lock<std::mutex> hold(finish_lock);
        while (!finished.wait_for(hold, bake_progress_interval, [&] { return done.load() == count; }))
            progress(done.load(), count);
    } else {
        work();
    }
    for (std::thread &w : workers)
        w.join();
}

#endif
