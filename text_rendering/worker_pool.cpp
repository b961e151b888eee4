// The process-wide worker pool: a queue of open tasks under one lock; idle
// threads wait on a condition variable for a task with a helper place left.
#include "worker_pool.h"

#include <sched.h>
#include <unistd.h>

#include <system_error>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct pool_task {
    worker_body body;
    void *shared;
    unsigned int wanted;    // helper places; cut to `started` once closed
    unsigned int started;   // helpers that took a place
    unsigned int finished;  // helpers back from the body
};

struct worker_pool {
    pid_t owner;  // the process whose threads these are
    std::mutex lock;
    std::condition_variable work_cv;      // a task was queued, or stop
    std::condition_variable finished_cv;  // a helper came back from a body
    std::deque<pool_task *> open;         // tasks with helper places left
    std::vector<std::thread> threads;
    unsigned int size = 0;        // threads started, being started or due
    unsigned int due = 0;         // of those, the ones no thread has begun to start
    unsigned int starting = 0;    // being started, the lock released meanwhile
    bool stopping = false;
};

worker_pool *the_pool = nullptr;
// Pools of the parent left behind in a forked child: their threads do not
// exist here, so they are neither joined nor released, only kept reachable.
std::vector<worker_pool *> *forked_away = nullptr;
std::mutex the_pool_lock;  // guards the_pool and forked_away

void remove_open(worker_pool *pool, pool_task *task)
{
    for (auto it = pool->open.begin(); it != pool->open.end(); ++it)
        if (*it == task) {
            pool->open.erase(it);
            return;
        }
}

void serve(worker_pool *pool);

// With the lock held: starts one of the threads due, if any, the lock
// released while the system creates it. A thread the system refuses leaves
// the pool smaller and ends its growth for now.
bool start_one(worker_pool *pool, std::unique_lock<std::mutex> *held)
{
    if (pool->due == 0 || pool->stopping)
        return false;
    pool->due--;
    pool->starting++;
    held->unlock();
    std::thread t;
    bool started = true;
    try {
        t = std::thread(serve, pool);
    } catch (const std::system_error &) {
        started = false;
    }
    held->lock();
    pool->starting--;
    if (started) {
        pool->threads.push_back(std::move(t));
    } else {
        pool->size -= 1 + pool->due;
        pool->due = 0;
    }
    pool->finished_cv.notify_all();  // the reaper may wait for starts
    return started;
}

// A new thread first starts up to two of those due, so that n threads are
// running after about log2(n) thread start-ups rather than n.
void serve(worker_pool *pool)
{
    std::unique_lock<std::mutex> held(pool->lock);
    for (int k = 0; k < 2 && start_one(pool, &held); k++) {
    }
    for (;;) {
        pool->work_cv.wait(held, [pool] { return pool->stopping || !pool->open.empty(); });
        if (pool->stopping)
            return;
        pool_task *task = pool->open.front();
        unsigned int helper = ++task->started;
        if (task->started == task->wanted)
            pool->open.pop_front();
        held.unlock();
        task->body(task->shared, helper);
        held.lock();
        task->finished++;
        pool->finished_cv.notify_all();
    }
}

// Joins the pool's threads when the process ends.
struct pool_reaper {
    ~pool_reaper()
    {
        std::lock_guard<std::mutex> guard(the_pool_lock);
        worker_pool *pool = the_pool;
        the_pool = nullptr;
        if (!pool || pool->owner != getpid())
            return;
        {
            std::unique_lock<std::mutex> held(pool->lock);
            pool->stopping = true;
            pool->finished_cv.wait(held, [pool] { return pool->starting == 0; });
        }
        pool->work_cv.notify_all();
        for (std::thread &t : pool->threads)
            t.join();
        delete pool;
    }
} reaper;

// The pool of this process, null once the process is ending.
worker_pool *pool_of_process(void)
{
    static bool started = false;
    std::lock_guard<std::mutex> guard(the_pool_lock);
    if (the_pool && the_pool->owner != getpid()) {
        if (!forked_away)
            forked_away = new std::vector<worker_pool *>;
        forked_away->push_back(the_pool);
        the_pool = nullptr;
        started = false;
    }
    if (!the_pool && !started) {
        the_pool = new worker_pool;
        the_pool->owner = getpid();
        started = true;
    }
    return the_pool;
}

// With the lock held: makes the threads up to `helpers` due and starts the
// first of them; the threads started start the rest.
void grow(worker_pool *pool, unsigned int helpers, std::unique_lock<std::mutex> *held)
{
    if (pool->size >= helpers)
        return;
    pool->due += helpers - pool->size;
    pool->size = helpers;
    start_one(pool, held);
}

// The processors this process may run on, at least 1.
unsigned int usable_cores(void)
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return (unsigned int)CPU_COUNT(&set);
    unsigned int cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

}  // namespace

unsigned int worker_pool_max_helpers(void)
{
    static const unsigned int helpers = usable_cores() - 1;
    return helpers;
}

void worker_pool_run(unsigned int helpers, worker_body body, void *shared)
{
    unsigned int most = worker_pool_max_helpers();
    if (helpers > most)
        helpers = most;
    worker_pool *pool = helpers ? pool_of_process() : nullptr;
    if (!pool) {
        body(shared, 0);
        return;
    }
    pool_task task = {body, shared, helpers, 0, 0};
    {
        std::unique_lock<std::mutex> held(pool->lock);
        pool->open.push_back(&task);
        // Threads started now find the task queued and take it at once.
        grow(pool, helpers, &held);
    }
    pool->work_cv.notify_all();

    body(shared, 0);

    std::unique_lock<std::mutex> held(pool->lock);
    if (task.started < task.wanted) {
        remove_open(pool, &task);
        task.wanted = task.started;
    }
    pool->finished_cv.wait(held, [&task] { return task.finished == task.started; });
}
