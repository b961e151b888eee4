// Parallel warm-up: the fields of a list of new glyphs are generated on
// several threads, then converted and placed in list order on the calling
// thread, exactly as the same requests made one by one.
#include <stddef.h>

#include <atomic>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cache.h"
#include "font.h"
#include "font_private.h"

namespace {

struct field_job {
    unsigned int code;
    int generated;
    msdf_Result field;
};

// The distinct code points of the list that the cache does not hold now.
std::vector<field_job> jobs_for(const unsigned int *codes, size_t count,
                                std::unordered_map<unsigned int, size_t> *job_of)
{
    std::vector<field_job> jobs;
    for (size_t i = 0; i < count; i++) {
        if (job_of->count(codes[i]) || cache_peek(codes[i]))
            continue;
        (*job_of)[codes[i]] = jobs.size();
        jobs.push_back(field_job{codes[i], 0, msdf_Result{}});
    }
    return jobs;
}

// The generator keeps no state and the font reader is only read, so
// workers share the atlas; each takes the next job until none is left.
void generate_all(const font_atlas *atlas, std::vector<field_job> *jobs, unsigned int threads)
{
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t j = next++; j < jobs->size(); j = next++)
            (*jobs)[j].generated = font_generate(atlas, (*jobs)[j].code, &(*jobs)[j].field);
    };
    std::vector<std::thread> workers;
    for (unsigned int t = 1; t < threads; t++)
        workers.emplace_back(work);
    work();
    for (std::thread &w : workers)
        w.join();
}

unsigned int thread_count(unsigned int asked, size_t jobs)
{
    unsigned int cores = std::thread::hardware_concurrency();
    unsigned int n = cores ? cores : 1;
    if (asked && asked < n)
        n = asked;
    if (jobs < n)
        n = jobs ? (unsigned int)jobs : 1;
    return n;
}

}  // namespace

void font_warm_up(font_atlas *atlas, const unsigned int *codes, size_t count, unsigned int threads,
                  const font_glyph **records)
{
    std::unordered_map<unsigned int, size_t> job_of;
    std::vector<field_job> jobs = jobs_for(codes, count, &job_of);
    generate_all(atlas, &jobs, thread_count(threads, jobs.size()));

    for (size_t i = 0; i < count; i++) {
        const font_glyph *g = cache_search(codes[i]);
        if (!g) {
            auto job = job_of.find(codes[i]);
            if (job != job_of.end()) {
                // A field is kept until the end: a glyph evicted by later
                // ones in a long list may be placed again.
                field_job &f = jobs[job->second];
                if (f.generated)
                    atlas->priv.msdf = f.field;
                g = font_place(atlas, codes[i], f.generated);
            } else {
                // Held at the start, evicted since: generate it again.
                int generated = font_generate(atlas, codes[i], &atlas->priv.msdf);
                g = font_place(atlas, codes[i], generated);
                if (generated)
                    atlas->priv.ctx.free(atlas->priv.msdf.rgb, atlas->priv.ctx.ctx);
            }
        }
        if (records)
            records[i] = g;
    }
    for (field_job &f : jobs)
        if (f.generated)
            atlas->priv.ctx.free(f.field.rgb, atlas->priv.ctx.ctx);
}
