// What the machine can give a parallel task: N independent processes, each
// doing the same work alone several times over and timing itself.
//
// capacity = N x (seconds of one process alone) / (seconds of the slowest of
// the N), where N is the number of cores a warm-up may use: the speed-up a perfectly shared
// task could reach here, with the slow-down every core suffers when all of
// them work at once (shared caches, memory, frequency) already counted. A
// parallel speed-up divided by it is the share of the machine that the task
// uses. The processes are forked from the caller and start together, held
// at a pipe until every one of them exists; the work runs on what the
// caller had set up before (copy-on-write), so no setup is timed.
#ifndef CAPACITY_H
#define CAPACITY_H

typedef struct capacity_figure {
    int processes;       // N
    double alone_s;      // one round, one process alone
    double slowest_s;    // one round, the slowest of the N
    double capacity;     // N x alone_s / slowest_s
} capacity_figure;

// Runs work(arg) `rounds` times in one process, then in N at once; false
// (and a message on standard error) when a process cannot be started or
// fails.
bool measure_capacity(void (*work)(void *arg), void *arg, int rounds, capacity_figure *out);

// What timed(arg) returns (seconds it measured itself; negative for a
// failure) when run in a process of its own forked from the caller: a first
// call, before anything the caller started (threads, for one) exists there.
// -1 on failure.
double seconds_in_new_process(double (*timed)(void *arg), void *arg);

#endif
