#include "plan/plan_run.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "parallel/task_pool.h"
#include "parallel/task_threads.h"
#include "plan/plan_region.h"
#include "plan/plan_tests.h"
#include "region/region_plan.h"
#include "rng/mt19937_jump.h"
#include "rng/signs.h"
#include "schedule/run_threads.h"
#include "schedule/sign_feed.h"
#include "schedule/work_items.h"

namespace {

// A region whose resamples are cut into blocks: the first block to start
// prepares it, the last to finish makes its text.
struct SplitPlan {
    std::mutex m;
    std::condition_variable prepared;
    enum class State { empty, preparing, ready, failed } state = State::empty;
    int32_t blocks_left = 0;
    PlanRegion region;
};

struct PlanRunState {
    const PlanShared& shared;
    const std::vector<PlanRegionCounts>& counts;
    std::vector<PlannedRegion> tested;  // the window's tested regions, with offsets
    WorkList work;
    SignSource base;
    bool own = false;
    SignFeed feed;
    std::string out_path;

    std::atomic<size_t> next_item{0};
    std::atomic<bool> stop{false};

    std::mutex m;  // guards what follows
    std::condition_variable changed;
    std::vector<std::string> texts;  // per tested region of the window
    std::vector<uint8_t> ready;
    std::vector<std::unique_ptr<SplitPlan>> split;
    bool failed = false;
    Error err;

    PlanRunState(const PlanShared& s, const std::vector<PlanRegionCounts>& c) : shared(s), counts(c)
    {
    }
};

void fail(PlanRunState& run, const Error& e)
{
    {
        std::lock_guard lk(run.m);
        if (!run.failed) {
            run.failed = true;
            run.err = e;
        }
        run.changed.notify_all();
    }
    run.stop.store(true);
    feed_cancel(run.feed);
}

void fail_text(PlanRunState& run, const std::string& file, const char* text)
{
    Error e;
    set_error(e, file, 0, "%s", text);
    fail(run, e);
}

void deliver(PlanRunState& run, int32_t i, std::string&& text)
{
    std::lock_guard lk(run.m);
    run.texts[static_cast<size_t>(i)] = std::move(text);
    run.ready[static_cast<size_t>(i)] = 1;
    run.changed.notify_all();
}

struct Worker {
    PlanRegion region;
    PlanScratch scratch;
};

void whole_regions(PlanRunState& run, const WorkItem& item, SignSource& signs, Worker& w)
{
    const PlanShared& s = run.shared;
    for (int32_t i = item.first; i < item.last && !run.stop.load(std::memory_order_relaxed);
         ++i) {
        const int32_t j = run.tested[static_cast<size_t>(i)].region;
        plan_region_prepare(s, j, run.counts[static_cast<size_t>(j)], w.region);
        plan_region_block(s, w.region, 0, s.cfg->n_perm, signs, w.scratch);
        deliver(run, i, plan_region_text(s, w.region, w.scratch));
    }
}

SplitPlan& split_of(PlanRunState& run, int32_t id)
{
    std::lock_guard lk(run.m);
    std::unique_ptr<SplitPlan>& p = run.split[static_cast<size_t>(id)];
    if (!p) {
        p = std::make_unique<SplitPlan>();
        p->blocks_left = run.work.split_parts[static_cast<size_t>(id)];
    }
    return *p;
}

bool prepared(PlanRunState& run, const WorkItem& item, SplitPlan& g)
{
    std::unique_lock lk(g.m);
    if (g.state == SplitPlan::State::empty) {
        g.state = SplitPlan::State::preparing;
        lk.unlock();
        try {
            const int32_t j = run.tested[static_cast<size_t>(item.first)].region;
            plan_region_prepare(run.shared, j, run.counts[static_cast<size_t>(j)], g.region);
        } catch (...) {
            lk.lock();
            g.state = SplitPlan::State::failed;
            g.prepared.notify_all();
            throw;
        }
        lk.lock();
        g.state = SplitPlan::State::ready;
        g.prepared.notify_all();
    }
    g.prepared.wait(lk, [&] { return g.state != SplitPlan::State::preparing; });
    return g.state == SplitPlan::State::ready;
}

void region_block(PlanRunState& run, const WorkItem& item, SignSource& signs, Worker& w)
{
    SplitPlan& g = split_of(run, item.split);
    if (!prepared(run, item, g))
        return;
    plan_region_block(run.shared, g.region, item.k_begin, item.k_end, signs, w.scratch);
    {
        std::lock_guard lk(g.m);
        if (--g.blocks_left > 0)
            return;
    }
    // The last block: every other one has written its resamples.
    std::string text = plan_region_text(run.shared, g.region, w.scratch);
    {
        std::lock_guard lk(run.m);
        run.split[static_cast<size_t>(item.split)].reset();
    }
    deliver(run, item.first, std::move(text));
}

void do_item(PlanRunState& run, const WorkItem& item, SignSource& signs, Worker& w)
{
    if (item.split < 0)
        whole_regions(run, item, signs, w);
    else
        region_block(run, item, signs, w);
}

void worker(PlanRunState& run)
{
    try {
        auto w = std::make_unique<Worker>();
        if (run.own) {
            SignSource signs = run.base;
            uint64_t at = 0;
            while (!run.stop.load(std::memory_order_relaxed)) {
                const size_t i = run.next_item.fetch_add(1);
                if (i >= run.work.items.size())
                    break;
                const WorkItem& item = run.work.items[i];
                advance_signs(signs, item.first_draw - at);
                do_item(run, item, signs, *w);
                at = item.first_draw + item.draws;
            }
            return;
        }
        SignSource signs;
        FeedPiece piece;
        while (!run.stop.load(std::memory_order_relaxed) && feed_take(run.feed, piece)) {
            feed_sign_bits(signs, piece.bits.data());
            do_item(run, run.work.items[piece.item], signs, *w);
            feed_give_back(run.feed, std::move(piece.bits));
        }
    } catch (const std::bad_alloc&) {
        fail_text(run, run.out_path, "out of memory while testing the regions");
    } catch (const std::exception& e) {
        Error err;
        set_error(err, "", 0, "internal error: %s", e.what());
        fail(run, err);
    }
}

void producer(PlanRunState& run)
{
    try {
        feed_produce(run.feed, run.base, run.work);
    } catch (const std::bad_alloc&) {
        fail_text(run, run.out_path, "out of memory while drawing the signs");
    } catch (const std::exception& e) {
        Error err;
        set_error(err, "", 0, "internal error: %s", e.what());
        fail(run, err);
    }
}

// The calling thread: every region of the window in order, a tested one's
// text when its worker has delivered it.
void write_in_order(PlanRunState& run, const PlanWindow& window, OutputFile& out)
{
    const PlanShared& s = run.shared;
    size_t next = 0;  // next tested region of the window
    for (int32_t j = window.lo; j < window.hi; ++j) {
        const PlanRegionCounts& c = run.counts[static_cast<size_t>(j)];
        std::string text;
        if (c.tested) {
            std::unique_lock lk(run.m);
            run.changed.wait(lk, [&] { return run.failed || run.ready[next]; });
            if (run.failed)
                return;
            text = std::move(run.texts[next]);
            ++next;
        } else {
            text = untested_region_text(s, j, c);
        }
        Error e;
        const Region& g = s.data->regions[static_cast<size_t>(j)];
        if (c.tested &&
            (std::printf("Processing %s\n", g.gene.c_str()) < 0 || std::fflush(stdout) != 0)) {
            set_error(e, "standard output", 0, "write failed");
            fail(run, e);
            return;
        }
        if (!write_output_bytes(out, text.data(), text.size(), e)) {
            fail(run, e);
            return;
        }
    }
}

} // namespace

bool run_plan_fast(const RunData& data, const RunConfig& cfg, const PlanFile& plan,
                   uint32_t stats, const PlanWindow& window, gsl_rng* r, OutputFile& out,
                   Error& err)
{
    if (plan.regions.size() != static_cast<size_t>(data.n_regions)) {
        set_error(err, cfg.region_path, 0, "%d regions, but the test plan has %zu",
                  data.n_regions, plan.regions.size());
        return false;
    }
    for (int32_t j = 0; j < data.n_regions; ++j) {
        const Region& g = data.regions[static_cast<size_t>(j)];
        const PlanRegionTests& pr = plan.regions[static_cast<size_t>(j)];
        if (pr.name != g.gene || pr.first != g.start_gene || pr.last != g.end_gene) {
            set_error(err, cfg.region_path, j + 1,
                      "region %s %d %d is not the test plan's region %zu (%s %lld %lld)",
                      g.gene.c_str(), g.start_gene, g.end_gene, static_cast<size_t>(j) + 1,
                      pr.name.c_str(), static_cast<long long>(pr.first),
                      static_cast<long long>(pr.last));
            return false;
        }
    }
    PlanShared shared;
    plan_shared_init(shared, data, cfg, plan, stats);
    // Every region's selections, for the stream offsets: a region draws
    // n x n_perm signs when one of its tests is tested, none otherwise.
    std::vector<PlanRegionCounts> counts(static_cast<size_t>(data.n_regions));
    PlanRunState run(shared, counts);
    run.out_path = out.path;
    const uint64_t per_region = static_cast<uint64_t>(data.n) *
                                static_cast<uint64_t>(cfg.n_perm > 0 ? cfg.n_perm : 0);
    uint64_t offset = 0;
    for (int32_t j = 0; j < data.n_regions; ++j) {
        PlanRegionCounts& c = counts[static_cast<size_t>(j)];
        count_plan_region(shared, j, c);
        if (!c.tested)
            continue;
        if (j >= window.lo && j < window.hi)
            run.tested.push_back({j, c.n_union, offset});
        if (offset > std::numeric_limits<uint64_t>::max() - per_region) {
            set_error(err, "", 0, "the regions need more than 2^64 random draws in all");
            return false;
        }
        offset += per_region;
    }
    if (window.header) {
        const std::string head = plan_tests_header();
        if (!write_output_bytes(out, head.data(), head.size(), err))
            return false;
    }
    init_sign_source(run.base, r, gsl_rng_default_seed);
    run.own = uses_own_generator(run.base);
    const int32_t threads = std::max(1, usable_threads(cfg.threads));
    const PieceBounds bounds;
    CutSettings cut;
    cut.n = data.n;
    cut.n_perm = cfg.n_perm;
    cut.ro = 0;
    cut.threads = threads;
    cut.min_cost = bounds.min_cost;
    cut.max_cost = bounds.max_cost;
    if (!run.own)
        cut.max_draws = bounds.max_feed_draws;
    run.work = cut_work(run.tested, cut);
    run.texts.resize(run.tested.size());
    run.ready.assign(run.tested.size(), 0);
    run.split.resize(run.work.split_parts.size());
    if (!run.own && !run.tested.empty())
        advance_signs(run.base, run.tested.front().first_draw);
    int32_t workers = run.own ? threads : std::max(1, threads - 1);
    workers = static_cast<int32_t>(std::min<size_t>(
        static_cast<size_t>(workers), std::max<size_t>(1, run.work.items.size())));
    run.feed.capacity = 2 * static_cast<size_t>(workers);
    Mt19937Jumper jumper;
    const bool far = !run.tested.empty() && run.tested.front().first_draw > 0;
    if (run.own && (workers > 1 || far) && mt19937_jumper_init(jumper))
        use_jumps(run.base, jumper);

    const int tasks = run.work.items.empty() ? 0 : workers + !run.own;
    const std::function<void(int)> task = [&run](int k) {
        if (!run.own && k == 0)
            producer(run);
        else
            worker(run);
    };
    TaskPool pool;
    StartFailure why;
    const int started = tasks > 0 ? pool.start(tasks, task, &why) : 0;
    if (started < tasks) {
        if (why.out_of_memory) {
            fail_text(run, "", "out of memory while starting the threads");
        } else {
            Error e2;
            set_error(e2, "", 0, "cannot start thread %d of %d: %s", started + 1, tasks,
                      why.what.c_str());
            fail(run, e2);
        }
    }
    if (!run.stop.load())
        write_in_order(run, window, out);
    run.stop.store(true);
    feed_cancel(run.feed);
    pool.join();
    if (run.failed) {
        err = run.err;
        return false;
    }
    return true;
}
