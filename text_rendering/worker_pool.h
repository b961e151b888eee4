// Worker pool: threads kept between calls, so that a short parallel task
// (a warm-up of a hundred glyphs takes a few milliseconds) does not pay for
// starting and joining threads every time.
//
// Concepts. A task is a body run at once on the calling thread (as helper
// 0) and on up to `helpers` pool threads (helpers 1, 2, ...). A helper that
// is still busy with another caller's task joins late or not at all: the
// body must share its work out dynamically and must finish it even when it
// runs alone. worker_pool_run returns once the caller's body has returned
// and every helper that started the body has returned from it; helpers that
// had not started by then never will.
//
// Lifetime. The pool is process-wide: started on first use, grown to one
// thread more than the largest number of helpers asked (at most one per
// core) and kept, waiting without using the processor, until the process
// ends, when its threads are joined.
//
// Processors. The n-th thread keeps to the n-th processor of the process's
// affinity as taken at the first use (a processor the system refuses
// leaves that thread free). A task is helped by threads of processors other
// than the one its caller queued it from, woken one by one, so that helpers
// land on a processor each and none takes turns with the caller. Each new thread starts up to two more
// before it takes work, so a pool of n is running after about log2(n)
// thread start-ups. A thread the system refuses to start
// leaves the pool smaller. Several threads may run tasks at once;
// they share the pool's threads. In a child made by fork(), which holds none
// of the parent's threads, the first use starts a pool of the child's own.
// No task may still run when the process ends.
#ifndef WORKER_POOL_H
#define WORKER_POOL_H

typedef void (*worker_body)(void *shared, unsigned int helper);

// Runs body(shared, 0) on the calling thread and body(shared, h) on up to
// `helpers` pool threads, h = 1 ... helpers, each h at most once.
void worker_pool_run(unsigned int helpers, worker_body body, void *shared);

// Most helpers a task can get: the cores this process may run on (its
// affinity, taken at the first call) less one; 0 on one core.
unsigned int worker_pool_max_helpers(void);

#endif
