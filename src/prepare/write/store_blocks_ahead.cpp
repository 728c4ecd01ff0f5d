/*
 * Runs one worker thread that turns copied slices of the trio lists into finished store blocks
 * while the caller goes on. start_blocks_ahead comes first, add_block_ahead queues a block, and
 * finish_blocks_ahead closes the queue, joins the thread and hands over the blocks. The mutex
 * guards the queue and its flags; made is written without it, so it may be read only after the
 * join.
 */
#include "prepare/write/store_blocks_ahead.h"

#include <new>

#include "store/store_format.h"

namespace {

void make_blocks(StoreBlocksAhead& a)
{
    for (;;) {
        StoreBlocksAhead::Job job;
        {
            std::unique_lock<std::mutex> lock(a.mutex);
            a.wake.wait(lock, [&] { return a.closing || !a.jobs.empty(); });
            // Closing alone does not end the thread: queued jobs are still made first, and only an
            // empty queue or a failure returns.
            if (a.jobs.empty() || a.failed)
                return;
            job = std::move(a.jobs.front());
            a.jobs.pop_front();
        }
        try {
            StoreBlock b = store_block_from_lists(*a.plan, job.lists, a.compress, job.models);
            if (a.made.size() <= job.block)
                a.made.resize(job.block + 1);
            a.made[job.block] = std::move(b);
        } catch (const std::bad_alloc&) {
            std::lock_guard<std::mutex> lock(a.mutex);
            a.failed = true;
            a.jobs.clear();
            return;
        }
    }
}

void stop(StoreBlocksAhead& a)
{
    if (!a.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        a.closing = true;
    }
    a.wake.notify_one();
    a.thread.join();
}

} // namespace

StoreBlocksAhead::~StoreBlocksAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Dropping the queue first spares the destructor from waiting for blocks nobody will
        // collect; a job already taken still finishes.
        jobs.clear();
    }
    stop(*this);
}

void start_blocks_ahead(StoreBlocksAhead& a, const TrioPlan& plan, bool compress)
{
    a.plan = &plan;
    a.compress = compress;
    a.thread = std::thread(make_blocks, std::ref(a));
}

void add_block_ahead(StoreBlocksAhead& a, const TrioCodeLists& lists, size_t b,
                     std::vector<uint8_t> models)
{
    StoreBlocksAhead::Job job;
    job.block = b;
    const size_t first = b * store_block_variants;
    const size_t end = first + models.size();
    const int64_t base = lists.start[first];
    job.lists.start.assign(lists.start.begin() + static_cast<std::ptrdiff_t>(first),
                           lists.start.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    // Offsets are rebased to the copied slice: starts 100, 103, 107 become 0, 3, 7.
    for (int64_t& s : job.lists.start)
        s -= base;
    job.lists.trio.assign(lists.trio.begin() + base, lists.trio.begin() + lists.start[end]);
    job.lists.codes.assign(lists.codes.begin() + base, lists.codes.begin() + lists.start[end]);
    job.models = std::move(models);
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.failed)
            return;
        a.jobs.push_back(std::move(job));
    }
    a.wake.notify_one();
}

std::vector<StoreBlock> finish_blocks_ahead(StoreBlocksAhead& a)
{
    stop(a);
    return std::move(a.made);
}
