// The process-wide worker pool: a queue of open tasks under one lock. Each
// pool thread keeps to one processor of the process's affinity and sleeps
// on a futex word of its own; a caller wakes idle threads of processors
// other than its own, as many as it asks for, and only those help it.
//
// Why: woken all at once, threads land where the system last saw a
// processor idle, several on one, and wait there for a time slice while
// others stay idle (measured on this 15-processor virtual machine: of 14
// helpers woken after 20 ms of idling, often 2 to 4 came after 0.5 ms or
// not within it, the rest after about 0.1 ms; kept to a processor each, all
// 14 came within 0.05 to 0.25 ms). The thread of the caller's own processor
// is left asleep, as it would only take turns with the caller.
//
// Each thread sleeps on a word of its own, so that a caller wakes exactly
// the threads it chose; the pool's state stays under one mutex.
#include "worker_pool.h"

#include <limits.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// ---- Futex words ----

// Something a thread sleeps on: a count bumped after each change of the
// state it stands for; that state is read and changed under the pool's lock.
struct pool_event {
    std::atomic<int> count{0};
};

void futex_call(pool_event *event, int op, int value)
{
    syscall(SYS_futex, reinterpret_cast<int *>(&event->count), op, value, nullptr, nullptr, 0);
}

void signal(pool_event *event)
{
    event->count.fetch_add(1, std::memory_order_release);
    futex_call(event, FUTEX_WAKE_PRIVATE, INT_MAX);
}

// With `held` locked: returns once ready() holds, sleeping meanwhile with
// the lock released. The count is read under the lock before ready() is
// asked, so a change made after it wakes the sleep or ends it at once.
template <class Ready>
void wait_for(pool_event *event, std::unique_lock<std::mutex> *held, Ready ready)
{
    for (;;) {
        int seen = event->count.load(std::memory_order_acquire);
        if (ready())
            return;
        held->unlock();
        futex_call(event, FUTEX_WAIT_PRIVATE, seen);
        held->lock();
    }
}

// ---- The pool ----

struct pool_task {
    worker_body body;
    void *shared;
    unsigned int wanted;    // helper places; cut to `started` once closed
    unsigned int started;   // helpers that took a place
    unsigned int finished;  // helpers back from the body
    int caller_cpu;         // where the caller ran when it queued the task
};

struct pool_thread {
    std::thread thread;
    int cpu;            // the processor it keeps to; -1: any
    pool_event wake;    // bumped to send it looking for work
    bool idle = false;  // waiting for work, not yet sent (under the lock)
};

struct worker_pool {
    pid_t owner;  // the process whose threads these are
    std::mutex lock;
    pool_event finished;  // a helper came back from a body, or a start ended
    std::deque<pool_task *> open;  // tasks with helper places left
    std::vector<std::unique_ptr<pool_thread>> threads;
    std::vector<int> cpus;        // the processors of the process's affinity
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

void serve(worker_pool *pool, pool_thread *me);

// The thread of a caller's processor would only take turns with the
// caller, so it leaves that caller's task to the others.
bool may_help(const pool_thread *t, const pool_task *task)
{
    return t->cpu < 0 || t->cpu != task->caller_cpu;
}

// With the lock held: the first open task that thread t may help, or null.
pool_task *task_for(worker_pool *pool, const pool_thread *t)
{
    for (pool_task *task : pool->open)
        if (may_help(t, task))
            return task;
    return nullptr;
}

// With the lock held: starts one of the threads due, if any, the lock
// released while the system creates it. A thread the system refuses leaves
// the pool smaller and ends its growth for now.
bool start_one(worker_pool *pool, std::unique_lock<std::mutex> *held)
{
    if (pool->due == 0 || pool->stopping)
        return false;
    pool->due--;
    pool->starting++;
    size_t index = pool->threads.size();
    pool->threads.emplace_back(new pool_thread);
    pool_thread *record = pool->threads.back().get();
    record->cpu = pool->cpus.empty() ? -1 : pool->cpus[index % pool->cpus.size()];
    held->unlock();
    std::thread t;
    bool started = true;
    try {
        t = std::thread(serve, pool, record);
    } catch (const std::system_error &) {
        started = false;
    }
    held->lock();
    pool->starting--;
    if (started) {
        record->thread = std::move(t);
    } else {
        for (auto it = pool->threads.begin(); it != pool->threads.end(); ++it)
            if (it->get() == record) {
                pool->threads.erase(it);  // others may have been added meanwhile
                break;
            }
        pool->size -= 1 + pool->due;
        pool->due = 0;
    }
    signal(&pool->finished);  // the reaper may wait for starts
    return started;
}

// Keeps the calling thread to one processor; a processor the system does
// not allow leaves it free to run on any.
void keep_to(pool_thread *me)
{
    if (me->cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(me->cpu, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0)
        me->cpu = -1;
}

// A new thread first starts up to two of those due, so that n threads are
// running after about log2(n) thread start-ups rather than n.
void serve(worker_pool *pool, pool_thread *me)
{
    std::unique_lock<std::mutex> held(pool->lock);
    keep_to(me);  // under the lock: callers read me->cpu
    for (int k = 0; k < 2 && start_one(pool, &held); k++) {
    }
    for (;;) {
        // Idle until sent or stopped; the count is read in the same hold of
        // the lock as the queue, so a sending after it ends the sleep.
        pool_task *task = nullptr;
        while (!pool->stopping && !(task = task_for(pool, me))) {
            int seen = me->wake.count.load(std::memory_order_acquire);
            me->idle = true;
            held.unlock();
            futex_call(&me->wake, FUTEX_WAIT_PRIVATE, seen);
            held.lock();
        }
        me->idle = false;
        if (pool->stopping)
            return;
        unsigned int helper = ++task->started;
        if (task->started == task->wanted)
            remove_open(pool, task);
        held.unlock();
        task->body(task->shared, helper);
        held.lock();
        task->finished++;
        signal(&pool->finished);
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
            wait_for(&pool->finished, &held, [pool] { return pool->starting == 0; });
        }
        for (auto &t : pool->threads)
            signal(&t->wake);
        for (auto &t : pool->threads)
            t->thread.join();
        delete pool;
    }
} reaper;

// The processors this process may run on, from its affinity; empty when
// the system does not say.
std::vector<int> usable_cpus(void)
{
    std::vector<int> cpus;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    return cpus;
}

// The processors this process may run on, at least 1.
unsigned int usable_cores(void)
{
    size_t cpus = usable_cpus().size();
    if (cpus > 0)
        return (unsigned int)cpus;
    unsigned int cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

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
        the_pool->cpus = usable_cpus();
        started = true;
    }
    return the_pool;
}

// With the lock held: makes the threads up to `threads` due and starts the
// first of them; the threads started start the rest.
void grow(worker_pool *pool, unsigned int threads, std::unique_lock<std::mutex> *held)
{
    if (pool->size >= threads)
        return;
    pool->due += threads - pool->size;
    pool->size = threads;
    start_one(pool, held);
}

// With the lock held: sends up to `helpers` idle threads that may help task
// looking for work. Threads sent to an earlier task that closed before they
// woke still come, and take this one if it is the first they may help.
void send_idle(worker_pool *pool, const pool_task *task, std::vector<pool_event *> *sent)
{
    for (auto &t : pool->threads) {
        if (sent->size() == task->wanted)
            return;
        if (t->idle && may_help(t.get(), task)) {
            t->idle = false;
            t->wake.count.fetch_add(1, std::memory_order_release);
            sent->push_back(&t->wake);
        }
    }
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
    pool_task task = {body, shared, helpers, 0, 0, sched_getcpu()};
    std::vector<pool_event *> sent;
    sent.reserve(helpers);
    {
        std::unique_lock<std::mutex> held(pool->lock);
        pool->open.push_back(&task);
        // One thread a processor, so that the caller's processor can be
        // left out; threads started now find the task queued at once.
        grow(pool, helpers + 1, &held);
        send_idle(pool, &task, &sent);
    }
    for (pool_event *wake : sent)
        futex_call(wake, FUTEX_WAKE_PRIVATE, 1);

    body(shared, 0);

    std::unique_lock<std::mutex> held(pool->lock);
    if (task.started < task.wanted) {
        remove_open(pool, &task);
        task.wanted = task.started;
    }
    wait_for(&pool->finished, &held, [&task] { return task.finished == task.started; });
}
