#include "run/adaptive/adaptive_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/threads/task_threads.h"
#include "core/stat/sparse_stat.h"
#include "run/adaptive/adaptive_region.h"
#include "run/plan/plan_region.h"
#include "run/plan/plan_tests.h"

namespace {

struct Task {
    enum class Kind : uint8_t { prepare, store, count };
    Kind kind = Kind::prepare;
    size_t slot = 0;  // the window's tested region
    int64_t k0 = 0, k1 = 0;
};

struct Active {
    AdaptiveRegion a;
    CounterSignKey key;
    int64_t block = 0;        // resamples per block
    // The stage's blocks are handed out one by one: [next_k, end_k) not yet,
    // in_flight taken and not done. Guarded by Schedule::m.
    Task::Kind kind = Task::Kind::store;
    int64_t next_k = 0, end_k = 0;
    int32_t in_flight = 0;
    // Counting stages merge their blocks in resample order: [stage begin,
    // prefix_k) merged, the blocks done beyond it waiting by their start.
    // Once the merged prefix holds every running counter's stopping hit,
    // the rest of the stage cannot change the result and is not drawn.
    int64_t prefix_k = 0;
    std::map<int64_t, std::pair<int64_t, BlockCounts>> pending;
};

struct Schedule {
    const PlanShared& s;
    const std::vector<PlanRegionCounts>& counts;
    const PlanWindow& window;
    OutputFile& out;
    uint64_t seed = 0;
    std::vector<int32_t> tested;  // region indices of the window's tested regions

    std::mutex m;
    std::condition_variable changed;
    std::deque<size_t> queue;  // regions with blocks to hand out, the first first
    std::vector<std::unique_ptr<Active>> active;  // per tested region
    size_t next_admit = 0;
    size_t in_work = 0, cap = 1;
    std::vector<std::string> texts;
    std::vector<uint8_t> ready;
    size_t finished = 0;
    int32_t next_write = 0;   // next region of the window to write
    size_t next_written = 0;  // tested regions written
    bool failed = false;
    Error err;

    Schedule(const PlanShared& sh, const std::vector<PlanRegionCounts>& c, const PlanWindow& w,
             OutputFile& o)
        : s(sh), counts(c), window(w), out(o)
    {
    }
};

void fail_locked(Schedule& S, const Error& e)
{
    if (!S.failed) {
        S.failed = true;
        S.err = e;
    }
    S.changed.notify_all();
}

// Writes every region whose lines are known, in order; with S.m held.
void flush_locked(Schedule& S)
{
    const PlanShared& s = S.s;
    while (!S.failed && S.next_write < S.window.hi) {
        const int32_t j = S.next_write;
        const PlanRegionCounts& c = S.counts[static_cast<size_t>(j)];
        std::string text;
        Error e;
        if (c.tested) {
            const size_t slot = S.next_written;
            if (!S.ready[slot])
                return;
            text.swap(S.texts[slot]);
            ++S.next_written;
            const Region& g = s.data->regions[static_cast<size_t>(j)];
            if (std::printf("Processing %s\n", g.gene.c_str()) < 0 || std::fflush(stdout) != 0) {
                set_error(e, "standard output", 0, "write failed");
                fail_locked(S, e);
                return;
            }
        } else {
            text = untested_region_text(s, j, c);
        }
        if (!write_output_bytes(S.out, text.data(), text.size(), e)) {
            fail_locked(S, e);
            return;
        }
        ++S.next_write;
    }
}

// Queues the region's stage [k0, k1) first, so that regions in work finish
// before new ones start; its blocks are cut as they are taken, so a stage
// of any length holds no list of them. With S.m held.
void queue_blocks_locked(Schedule& S, size_t slot, Task::Kind kind, int64_t k0, int64_t k1)
{
    Active& A = *S.active[slot];
    A.kind = kind;
    A.next_k = k0;
    A.end_k = k1;
    A.in_flight = 0;
    A.prefix_k = k0;
    A.pending.clear();
    S.queue.push_front(slot);
    S.changed.notify_all();
}

// The next block of the first queued region; with S.m held.
Task take_block_locked(Schedule& S)
{
    const size_t slot = S.queue.front();
    Active& A = *S.active[slot];
    // A counting stage in four blocks at least, so that a region whose tests
    // stop early in it draws little past their stops.
    const int64_t quarter = (A.end_k - A.a.stage_begin + 3) / 4;
    const int64_t block =
        A.kind == Task::Kind::count
            ? std::max<int64_t>(256, std::min(A.block, (quarter + 31) / 32 * 32))
            : A.block;
    Task t{A.kind, slot, A.next_k, std::min(A.end_k, A.next_k + block)};
    A.next_k = t.k1;
    ++A.in_flight;
    if (A.next_k >= A.end_k)
        S.queue.pop_front();
    return t;
}

// A block is done; whether it was the stage's last. With S.m held.
bool block_done_locked(Active& A)
{
    return --A.in_flight == 0 && A.next_k >= A.end_k;
}

// The region's stage is over: the next one's blocks, or its lines.
void next_stage(Schedule& S, size_t slot, AdaptiveScratch& sc)
{
    Active& A = *S.active[slot];
    if (adaptive_running(A.a)) {
        std::lock_guard<std::mutex> lk(S.m);
        queue_blocks_locked(S, slot, Task::Kind::count, A.a.stage_begin, A.a.stage_end);
        return;
    }
    std::string text = adaptive_region_text(S.s, A.a, sc);
    std::lock_guard<std::mutex> lk(S.m);
    S.active[slot].reset();
    S.texts[slot] = std::move(text);
    S.ready[slot] = 1;
    --S.in_work;
    ++S.finished;
    flush_locked(S);
    S.changed.notify_all();
}

// Resamples a block holds: about 2^22 units of work (signs, carrier
// entries, tests), a whole number of lane batches.
int64_t block_size(const PlanShared& s, const PlanRegion& r)
{
    const int64_t units = signs_per_resample(r.all, s.data->n);
    const int64_t entries = r.all.col_start.empty() ? 0 : static_cast<int64_t>(r.all.col_start.back());
    const int64_t work = units / 4 + entries + static_cast<int64_t>(s.n_tests) * 16 + 1;
    const int64_t k = std::clamp<int64_t>((int64_t{1} << 22) / work, 256, int64_t{1} << 16);
    return k / sparse_lanes * sparse_lanes;
}

void run_task(Schedule& S, const Task& t, AdaptiveScratch& sc)
{
    const PlanShared& s = S.s;
    if (t.kind == Task::Kind::prepare) {
        auto A = std::make_unique<Active>();
        const int32_t j = S.tested[t.slot];
        plan_region_prepare(s, j, S.counts[static_cast<size_t>(j)], A->a.r);
        A->key = {S.seed, static_cast<uint32_t>(j)};
        A->block = block_size(s, A->a.r);
        std::lock_guard<std::mutex> lk(S.m);
        S.active[t.slot] = std::move(A);
        queue_blocks_locked(S, t.slot, Task::Kind::store, 0, plan_stage_resamples(*s.cfg));
        return;
    }
    Active& A = *S.active[t.slot];
    bool last = false;
    if (t.kind == Task::Kind::store) {
        adaptive_store_block(s, A.a.r, A.key, t.k0, t.k1, sc);
        std::lock_guard<std::mutex> lk(S.m);
        last = block_done_locked(A);
    } else {
        adaptive_count_block(s, A.a, A.key, t.k0, t.k1, sc);
        const int64_t hits = s.cfg->adaptive.hits;
        std::lock_guard<std::mutex> lk(S.m);
        A.pending.emplace(t.k0, std::make_pair(t.k1, std::move(sc.counts)));
        for (auto it = A.pending.begin(); it != A.pending.end() && it->first == A.prefix_k;
             it = A.pending.erase(it)) {
            adaptive_merge(A.a, it->second.second, hits);
            A.prefix_k = it->second.first;
        }
        if (A.next_k < A.end_k && adaptive_determined(A.a, hits)) {
            A.next_k = A.end_k;
            S.queue.erase(std::find(S.queue.begin(), S.queue.end(), t.slot));
        }
        last = block_done_locked(A);
        // The blocks beyond a gap left by stopping: merged in any order,
        // they change no stop.
        if (last) {
            for (auto& [k0, done] : A.pending)
                adaptive_merge(A.a, done.second, hits);
            A.pending.clear();
        }
    }
    if (!last)
        return;
    // Every other block of the stage is done: this thread alone holds the region.
    if (t.kind == Task::Kind::store)
        adaptive_first_stage_done(s, A.a, sc);
    else
        adaptive_stage_done(s, A.a);
    next_stage(S, t.slot, sc);
}

void worker(Schedule& S)
{
    AdaptiveScratch sc;
    std::unique_lock<std::mutex> lk(S.m);
    for (;;) {
        if (S.failed)
            break;
        Task t;
        if (!S.queue.empty()) {
            t = take_block_locked(S);
        } else if (S.next_admit < S.tested.size() && S.in_work < S.cap) {
            t.kind = Task::Kind::prepare;
            t.slot = S.next_admit++;
            ++S.in_work;
        } else if (S.finished == S.tested.size()) {
            break;
        } else {
            S.changed.wait(lk);
            continue;
        }
        lk.unlock();
        Error e;
        try {
            run_task(S, t, sc);
        } catch (const std::bad_alloc&) {
            set_error(e, S.out.path, 0, "out of memory while testing the regions");
        } catch (const std::exception& x) {
            set_error(e, "", 0, "internal error: %s", x.what());
        }
        lk.lock();
        if (e.failed())
            fail_locked(S, e);
    }
    S.changed.notify_all();
}

} // namespace

bool run_plan_adaptive(const RunData& data, const RunConfig& cfg, const PlanFile& plan,
                       uint32_t stats, const PlanWindow& window, const RegionPlaces& places,
                       uint64_t seed, OutputFile& out, Error& err)
{
    if (!plan_matches_regions(plan, data, cfg.region_path, err))
        return false;
    PlanShared shared;
    plan_shared_init(shared, data, cfg, plan, stats, places);
    std::vector<PlanRegionCounts> counts(static_cast<size_t>(data.n_regions));
    Schedule S(shared, counts, window, out);
    S.seed = seed;
    for (int32_t j = window.lo; j < window.hi; ++j) {
        PlanRegionCounts& c = counts[static_cast<size_t>(j)];
        count_plan_region(shared, j, c);
        if (c.tested)
            S.tested.push_back(j);
    }
    if (window.header) {
        const std::string head = cfg.fingerprint_line + plan_tests_header();
        if (!write_output_bytes(out, head.data(), head.size(), err))
            return false;
    }
    const int threads = cfg.plain ? 1 : std::max(1, usable_threads(cfg.threads));
    S.active.resize(S.tested.size());
    S.texts.resize(S.tested.size());
    S.ready.assign(S.tested.size(), 0);
    // Regions in work: four per thread, fewer when their first stages
    // (vc and burden resamples of every test) would pass 2 GB together; a
    // region's blocks still spread over every thread.
    const uint64_t stage_bytes = static_cast<uint64_t>(shared.n_tests) *
                                 static_cast<uint64_t>(plan_stage_resamples(cfg)) * 8 + 1;
    S.cap = static_cast<size_t>(std::clamp<uint64_t>((uint64_t{2} << 30) / stage_bytes, 1,
                                                     static_cast<uint64_t>(threads) * 4));
    S.next_write = window.lo;
    {
        std::lock_guard<std::mutex> lk(S.m);
        flush_locked(S);
    }
    run_tasks(threads, [&S](int) { worker(S); });
    std::lock_guard<std::mutex> lk(S.m);
    flush_locked(S);
    if (S.failed) {
        err = S.err;
        return false;
    }
    if (S.next_write != window.hi)
        throw std::logic_error("an adaptive run left regions unwritten");
    return true;
}
