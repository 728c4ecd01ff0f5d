// What a threaded loop over pieces of work (run/schedule/work_items.h) needs
// whatever its regions do: the pieces with their signs (each worker moves
// its own generator, or one producer draws for all through a SignFeed), the
// finished regions' texts handed to the calling thread in order, the state
// of a region whose resamples are cut into blocks, and one failure that
// stops every thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "base/threads/task_pool.h"
#include "core/region/region_plan.h"
#include "core/rng/signs.h"
#include "run/schedule/sign_feed.h"
#include "run/schedule/work_items.h"

struct PieceRun {
    WorkList work;
    SignSource base;   // the run's sign source at the start of the stream
    bool own = false;  // base jumps; else the feed brings the signs
    SignFeed feed;
    std::string out_path;  // named by the out-of-memory messages

    std::atomic<size_t> next_item{0};
    std::atomic<bool> stop{false};

    // Guarded by m: the finished texts (per region of the cut list), the
    // progress counts, failure. A loop's own shared state may use m too.
    std::mutex m;
    std::condition_variable changed;
    std::vector<std::string> texts;
    std::vector<uint8_t> ready;
    int32_t regions_done = 0;
    uint64_t cost_done = 0;
    bool failed = false;
    Error err;

    std::function<void(int)> task;  // what pieces_start runs: outlives the threads
};

// The first failure is kept; every thread stops.
void pieces_fail(PieceRun& run, const Error& e);
void pieces_fail_text(PieceRun& run, const std::string& file, const char* text);

// Region i's text is finished; with run.m held.
void pieces_deliver_locked(PieceRun& run, int32_t i, std::string&& text, uint64_t cost);
void pieces_deliver(PieceRun& run, int32_t i, std::string&& text, uint64_t cost);

// Waits for region i's text and moves it to text; false when the run failed.
bool pieces_take(PieceRun& run, size_t i, std::string& text);

// Cuts regions into the run's pieces (cut's own max_draws replaced by
// max_feed_draws when the feed brings the signs), sizes the texts and moves
// a feed's source to the first region's signs. run.base and run.own set.
void pieces_cut(PieceRun& run, std::span<const PlannedRegion> regions, CutSettings cut,
                uint64_t max_feed_draws);

// How many workers for threads threads (a feed's producer takes one), at
// most one per piece; sizes the feed.
int32_t pieces_workers(PieceRun& run, int32_t threads);

// A worker: takes pieces in stream order until none is left or the run
// stops, with signs positioned at each piece's first draw.
using PieceWork = std::function<void(const WorkItem& item, SignSource& signs)>;
void pieces_worker(PieceRun& run, const PieceWork& work);

// Starts tasks tasks on pool (with a feed, task 0 is its producer; each
// other runs worker()); a thread refused fails the run.
void pieces_start(PieceRun& run, TaskPool& pool, int tasks, const std::function<void()>& worker);

// Stops every thread (they finish their piece) and waits for them.
void pieces_stop(PieceRun& run, TaskPool& pool);

// A region whose resamples are cut into blocks: the first block to start
// prepares it, the others wait for that; the last to finish makes its text.
struct SplitGate {
    std::mutex m;
    std::condition_variable prepared;
    enum class State { empty, preparing, ready, failed } state = State::empty;
    int32_t blocks_left = 0;
};

// Whether the region is ready for its blocks; the first caller runs prepare
// (an exception marks the region failed and propagates).
bool split_prepared(SplitGate& g, const std::function<void()>& prepare);

// Counts one block done; true for the last, when every other one has
// finished writing its part.
bool split_block_done(SplitGate& g);

// Split region id's state (Split has a SplitGate gate), made by its first
// block.
template <class Split>
Split& split_of(PieceRun& run, std::vector<std::unique_ptr<Split>>& split, int32_t id)
{
    std::lock_guard lk(run.m);
    std::unique_ptr<Split>& p = split[static_cast<size_t>(id)];
    if (!p) {
        p = std::make_unique<Split>();
        p->gate.blocks_left = run.work.split_parts[static_cast<size_t>(id)];
    }
    return *p;
}

// Frees split region id's state once its text is made.
template <class Split>
void split_release(PieceRun& run, std::vector<std::unique_ptr<Split>>& split, int32_t id)
{
    std::lock_guard lk(run.m);
    split[static_cast<size_t>(id)].reset();
}
