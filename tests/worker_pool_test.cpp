#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "worker_pool.h"

namespace {

// Items shared out one at a time; who took each, and which helper numbers
// ran the body.
struct shared_items {
    size_t count;
    std::atomic<size_t> next{0};
    std::vector<int> taken_by;  // helper number per item, -1 untaken
    std::mutex lock;
    std::vector<unsigned int> helpers;
    std::thread::id caller;
    bool helper_zero_elsewhere = false;
};

void take_items(void *shared, unsigned int helper)
{
    shared_items *s = (shared_items *)shared;
    {
        std::lock_guard<std::mutex> held(s->lock);
        s->helpers.push_back(helper);
        if (helper == 0 && std::this_thread::get_id() != s->caller)
            s->helper_zero_elsewhere = true;
    }
    for (size_t i = s->next++; i < s->count; i = s->next++) {
        s->taken_by[i] = (int)helper;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// Runs one task of `items` on up to `helpers` helpers and checks that every
// item went to exactly one body run and every helper number ran once.
void run_and_check(unsigned int helpers, size_t items)
{
    shared_items s;
    s.count = items;
    s.taken_by.assign(items, -1);
    s.caller = std::this_thread::get_id();
    worker_pool_run(helpers, take_items, &s);
    EXPECT_FALSE(s.helper_zero_elsewhere);
    std::set<unsigned int> numbers(s.helpers.begin(), s.helpers.end());
    EXPECT_EQ(numbers.size(), s.helpers.size()) << "a helper number ran twice";
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(*numbers.begin(), 0u);
    unsigned int most = std::min(helpers, worker_pool_max_helpers());
    EXPECT_LE(*numbers.rbegin(), most);
    for (size_t i = 0; i < items; i++) {
        ASSERT_GE(s.taken_by[i], 0) << "item " << i << " never taken";
        EXPECT_TRUE(numbers.count((unsigned int)s.taken_by[i]));
    }
}

TEST(WorkerPool, SharesOutEveryItemOnceAcrossCallsAndSizes)
{
    struct {
        unsigned int helpers;
        size_t items;
    } cases[] = {{0, 5}, {1, 40}, {3, 40}, {1000, 200}, {3, 0}, {2, 1}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.helpers << " helpers, " << c.items << " items");
        run_and_check(c.helpers, c.items);
    }
}

// A body that holds the caller until some helper has joined: a pool whose
// threads never start, or never wake, fails here instead of passing alone.
struct join_wait {
    std::atomic<bool> helper_came{false};
    bool waited_out = false;
};

void wait_for_a_helper(void *shared, unsigned int helper)
{
    join_wait *w = (join_wait *)shared;
    if (helper != 0) {
        w->helper_came = true;
        return;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!w->helper_came)
        if (std::chrono::steady_clock::now() > until) {
            w->waited_out = true;
            return;
        }
}

bool a_helper_joins(void)
{
    join_wait w;
    worker_pool_run(1, wait_for_a_helper, &w);
    return w.helper_came && !w.waited_out;
}

TEST(WorkerPool, HelpersJoinAgainAfterIdlingAndInAForkedChild)
{
    if (worker_pool_max_helpers() == 0)
        GTEST_SKIP() << "one core: no helpers";
    EXPECT_TRUE(a_helper_joins());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(a_helper_joins());
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer starts no threads after a multi-threaded fork";
#endif
    // The child holds none of the parent's pool threads.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(a_helper_joins() ? 0 : 1);
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Helpers that note their processor and hold the task until all have come
// (or a long time has passed), so that two on one processor would both be
// seen.
struct processor_notes {
    unsigned int expected;
    std::atomic<unsigned int> came{0};
    std::mutex lock;
    std::vector<int> cpus;  // of the helpers, as they came
};

void note_processor(void *shared, unsigned int helper)
{
    processor_notes *n = (processor_notes *)shared;
    if (helper != 0) {
        std::lock_guard<std::mutex> held(n->lock);
        n->cpus.push_back(sched_getcpu());
    }
    n->came++;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (n->came < n->expected && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

TEST(WorkerPool, HelpersRunOnProcessorsOfTheirOwnApartFromTheCaller)
{
    unsigned int helpers = worker_pool_max_helpers();
    if (helpers < 2)
        GTEST_SKIP() << "fewer than three cores";
    // The pool exists before this thread is kept to one processor, so it
    // takes the process's whole affinity.
    run_and_check(helpers, 0);
    cpu_set_t before, one;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    int here = sched_getcpu();
    CPU_ZERO(&one);
    CPU_SET(here, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        processor_notes n;
        n.expected = helpers + 1;
        worker_pool_run(helpers, note_processor, &n);
        EXPECT_EQ(n.cpus.size(), helpers) << "not every helper came";
        std::set<int> distinct(n.cpus.begin(), n.cpus.end());
        EXPECT_EQ(distinct.size(), n.cpus.size()) << "two helpers on one processor";
        EXPECT_EQ(distinct.count(here), 0u) << "a helper on the caller's processor";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
}

TEST(WorkerPool, SeveralCallersAtOnce)
{
    std::vector<std::thread> callers;
    std::atomic<int> failures{0};
    for (int c = 0; c < 4; c++)
        callers.emplace_back([&failures] {
            for (int round = 0; round < 20; round++) {
                shared_items s;
                s.count = 30;
                s.taken_by.assign(s.count, -1);
                s.caller = std::this_thread::get_id();
                worker_pool_run(4, take_items, &s);
                for (int by : s.taken_by)
                    if (by < 0)
                        failures++;
            }
        });
    for (std::thread &t : callers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
