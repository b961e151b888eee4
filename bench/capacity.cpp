/*
 * Times the same work in one forked process and then in several at once, and derives from the two
 * how much parallel speed-up the machine can give. Two pipes connect the parent with its children:
 * closing the first releases them all together, and the second brings back one double from each. A
 * run counts only if every process started, reported and exited with 0; otherwise the result is
 * empty, which callers turn into false or -1.
 */
#include "capacity.h"

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "worker_pool.h"

namespace {

struct rounds_of {
    void (*work)(void *arg);
    void *arg;
    int rounds;
};

double time_rounds(void *arg)
{
    const rounds_of *r = (const rounds_of *)arg;
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < r->rounds; k++)
        r->work(r->arg);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// In the child: waits for the start, runs timed, writes its seconds.
[[noreturn]] void child(int start_fd, int result_fd, double (*timed)(void *), void *arg)
{
    char go;
    // Nobody writes to this pipe: read blocks until the last write end is closed and then returns
    // 0, so only a negative result is an error.
    if (read(start_fd, &go, 1) < 0)
        _exit(2);
    double seconds = timed(arg);
    // _exit skips the exit handlers and the flushing of stdio buffers inherited from the parent. A
    // negative time is not written and gives status 3.
    _exit(seconds >= 0 && write(result_fd, &seconds, sizeof seconds) == (ssize_t)sizeof seconds ? 0 : 3);
}

// The seconds timed(arg) reports in each of n processes; empty on failure.
std::vector<double> run_processes(int n, double (*timed)(void *), void *arg)
{
    int start[2], result[2];
    if (pipe(start) != 0 || pipe(result) != 0) {
        perror("pipe");
        return {};
    }
    std::vector<pid_t> children;
    for (int i = 0; i < n; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            // A child that kept this write end open would hold up the end-of-file that it and its
            // siblings wait for.
            close(start[1]);
            close(result[0]);
            child(start[0], result[1], timed, arg);
        }
        if (pid < 0) {
            perror("fork");
            break;
        }
        children.push_back(pid);
    }
    close(start[0]);
    // Without this close the read loop below would never see end-of-file, as the parent itself
    // would still hold a write end.
    close(result[1]);
    close(start[1]);  // every child's read returns: the start
    std::vector<double> seconds;
    double s;
    // Times arrive in order of finishing, not of forking.
    while (read(result[0], &s, sizeof s) == (ssize_t)sizeof s)
        seconds.push_back(s);
    close(result[0]);
    bool failed = (int)children.size() != n;
    for (pid_t pid : children) {
        int status;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failed = true;
    }
    if (failed || (int)seconds.size() != n) {
        fprintf(stderr, "capacity: %d of %d processes reported\n", (int)seconds.size(), n);
        return {};
    }
    return seconds;
}

}  // namespace

bool measure_capacity(void (*work)(void *arg), void *arg, int rounds, capacity_figure *out)
{
    int n = (int)worker_pool_max_helpers() + 1;  // the cores a warm-up may use
    rounds_of r = {work, arg, rounds};
    std::vector<double> alone = run_processes(1, time_rounds, &r);
    std::vector<double> all = run_processes(n, time_rounds, &r);
    if (alone.empty() || all.empty())
        return false;
    out->processes = n;
    out->alone_s = alone[0] / rounds;
    out->slowest_s = *std::max_element(all.begin(), all.end()) / rounds;
    // With 8 processes, 0.10 s alone and 0.125 s for the slowest, this gives 8 x 0.10 / 0.125 =
    // 6.4.
    out->capacity = n * out->alone_s / out->slowest_s;
    return true;
}

double seconds_in_new_process(double (*timed)(void *arg), void *arg)
{
    std::vector<double> seconds = run_processes(1, timed, arg);
    return seconds.empty() ? -1 : seconds[0];
}
