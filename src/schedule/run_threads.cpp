#include "schedule/run_threads.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "parallel/task_pool.h"
#include "region/assemble.h"
#include "region/transmission.h"
#include "rng/mt19937_jump.h"
#include "rng/signs.h"
#include "schedule/region_tests.h"
#include "schedule/sign_feed.h"
#include "schedule/work_items.h"
#include "stat/moments.h"
#include "stat/region_analytic.h"
#include "stat/resample_fast.h"
#include "stat/statistic.h"

namespace {

// A region whose resamples are cut into blocks: what the blocks share. The
// first block to start prepares it; the last to finish writes its line.
struct SplitRegion {
    std::mutex m;
    std::condition_variable prepared;
    enum class State { empty, preparing, ready, failed } state = State::empty;
    int32_t blocks_left = 0;
    RegionWork w;
    FastProducts products;
    float q_obs = 0.0f;
    std::vector<float> Qstat;
};

// One worker's own arrays, reused from piece to piece.
struct WorkerScratch {
    RegionWork w;
    FastScratch fast;
    RegionAnalytic analytic;
    std::vector<float> Qstat;
};

struct Run {
    const RunData& data;
    const RunConfig& cfg;
    std::span<const PlannedRegion> regions;
    const std::string& result_path;
    WorkList work;
    ResidualTable resid{};
    float centre = 0.0f;
    SignSource base;   // the run's sign source at the start of the stream
    bool own = false;  // base jumps; else the feed brings the signs
    SignFeed feed;

    std::atomic<size_t> next_item{0};
    std::atomic<bool> stop{false};

    // Guarded by m: finished lines, the split regions' state, failure.
    std::mutex m;
    std::condition_variable changed;
    std::vector<std::string> lines;
    std::vector<uint8_t> ready;
    std::vector<RegionFacts>* facts = nullptr;   // filled as the lines are
    std::vector<std::unique_ptr<SplitRegion>> split;
    int32_t regions_done = 0;
    uint64_t cost_done = 0;
    bool failed = false;
    Error err;

    Run(const RunData& d, const RunConfig& c, std::span<const PlannedRegion> g,
        const std::string& path)
        : data(d), cfg(c), regions(g), result_path(path)
    {
    }
};

void fail(Run& run, const Error& e)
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

void fail_text(Run& run, const std::string& file, const char* text)
{
    Error e;
    set_error(e, file, 0, "%s", text);
    fail(run, e);
}

void deliver(Run& run, int32_t r, std::string&& line, const RegionFacts& facts, uint64_t cost)
{
    std::lock_guard lk(run.m);
    if (run.facts)
        (*run.facts)[static_cast<size_t>(r)] = facts;
    run.lines[static_cast<size_t>(r)] = std::move(line);
    run.ready[static_cast<size_t>(r)] = 1;
    ++run.regions_done;
    run.cost_done += cost;
    run.changed.notify_all();
}

const Region& region_of(const Run& run, int32_t r)
{
    return run.data.regions[static_cast<size_t>(run.regions[static_cast<size_t>(r)].region)];
}

// Fills w for planned region r.
void assemble(const Run& run, int32_t r, RegionWork& w)
{
    // The plan made the same selection, so the region is tested.
    assemble_region(run.data, run.cfg, run.resid, run.regions[static_cast<size_t>(r)].region, w);
}

RegionFacts facts_of(const Run& run, const RegionWork& w, float q_obs, const float* Qstat,
                     RegionAnalytic& analytic)
{
    RegionFacts f = region_facts(w, run.data.n, run.cfg, q_obs, Qstat);
    // Only the table shows it, and its eigenvalues cost more than the rest
    // of a run without resamples.
    f.p_analytic = run.cfg.table_path.empty()
                       ? std::nan("")
                       : region_p_analytic(w, run.data.pheno, run.data.n, run.centre,
                                           run.cfg.ro, q_obs, analytic);
    return f;
}

void whole_regions(Run& run, const WorkItem& item, SignSource& signs, WorkerScratch& s)
{
    const int32_t n_perm = run.cfg.n_perm;
    s.Qstat.resize(static_cast<size_t>(n_perm));
    for (int32_t r = item.first; r < item.last && !run.stop.load(std::memory_order_relaxed); ++r) {
        assemble(run, r, s.w);
        const float q_obs = resample_fast(s.w, run.data.pheno, run.data.n, run.centre, run.cfg.ro,
                                          n_perm, signs, s.fast, s.Qstat.data());
        const uint64_t cost = region_cost(run.data.n, n_perm, run.cfg.ro, s.w.n_selected);
        const RegionFacts facts = run.facts ? facts_of(run, s.w, q_obs, s.Qstat.data(), s.analytic)
                                            : RegionFacts{};
        deliver(run, r, region_result_line(region_of(run, r), run.cfg, q_obs, s.Qstat.data()),
                facts, cost);
    }
}

SplitRegion& split_region(Run& run, int32_t id)
{
    std::lock_guard lk(run.m);
    std::unique_ptr<SplitRegion>& p = run.split[static_cast<size_t>(id)];
    if (!p) {
        p = std::make_unique<SplitRegion>();
        p->blocks_left = run.work.split_parts[static_cast<size_t>(id)];
    }
    return *p;
}

// Whether the split region is ready for its blocks; the first caller
// prepares it, the others wait for that.
bool prepared(Run& run, const WorkItem& item, SplitRegion& g)
{
    std::unique_lock lk(g.m);
    if (g.state == SplitRegion::State::empty) {
        g.state = SplitRegion::State::preparing;
        lk.unlock();
        try {
            assemble(run, item.first, g.w);
            prepare_fast(g.w, run.data.pheno, run.data.n, run.centre, run.cfg.ro, g.products);
            g.q_obs = g.products.q_obs;
            g.Qstat.resize(static_cast<size_t>(run.cfg.n_perm));
        } catch (...) {
            lk.lock();
            g.state = SplitRegion::State::failed;
            g.prepared.notify_all();
            throw;
        }
        lk.lock();
        g.state = SplitRegion::State::ready;
        g.prepared.notify_all();
    }
    g.prepared.wait(lk, [&] { return g.state != SplitRegion::State::preparing; });
    return g.state == SplitRegion::State::ready;
}

void region_block(Run& run, const WorkItem& item, SignSource& signs, WorkerScratch& s)
{
    SplitRegion& g = split_region(run, item.split);
    if (!prepared(run, item, g))
        return;
    resample_fast_block(g.w, g.products, run.data.pheno, run.data.n, run.centre, run.cfg.ro,
                        item.k_end - item.k_begin, signs, s.fast,
                        g.Qstat.data() + item.k_begin);
    {
        std::lock_guard lk(g.m);
        if (--g.blocks_left > 0)
            return;
    }
    // The last block: every other one has finished writing its part of Qstat.
    std::string line = region_result_line(region_of(run, item.first), run.cfg, g.q_obs,
                                          g.Qstat.data());
    const uint64_t cost = region_cost(run.data.n, run.cfg.n_perm, run.cfg.ro, g.w.n_selected);
    const RegionFacts facts =
        run.facts ? facts_of(run, g.w, g.q_obs, g.Qstat.data(), s.analytic) : RegionFacts{};
    {
        std::lock_guard lk(run.m);
        run.split[static_cast<size_t>(item.split)].reset();
    }
    deliver(run, item.first, std::move(line), facts, cost);
}

void do_item(Run& run, const WorkItem& item, SignSource& signs, WorkerScratch& s)
{
    if (item.split < 0)
        whole_regions(run, item, signs, s);
    else
        region_block(run, item, signs, s);
}

void worker(Run& run)
{
    try {
        WorkerScratch s;
        if (run.own) {
            // A copy of the generator, moved forward to each piece's start.
            SignSource signs = run.base;
            uint64_t at = 0;
            while (!run.stop.load(std::memory_order_relaxed)) {
                const size_t i = run.next_item.fetch_add(1);
                if (i >= run.work.items.size())
                    break;
                const WorkItem& item = run.work.items[i];
                advance_signs(signs, item.first_draw - at);
                do_item(run, item, signs, s);
                at = item.first_draw + item.draws;
            }
            return;
        }
        SignSource signs;
        FeedPiece piece;
        while (!run.stop.load(std::memory_order_relaxed) && feed_take(run.feed, piece)) {
            feed_sign_bits(signs, piece.bits.data());
            do_item(run, run.work.items[piece.item], signs, s);
            feed_give_back(run.feed, std::move(piece.bits));
        }
    } catch (const std::bad_alloc&) {
        // A region's work arrays hold 8 bytes per carrier of its selected variants.
        fail_text(run, run.result_path,
                  "out of memory while testing the regions");
    } catch (const std::exception& e) {
        Error err;
        set_error(err, "", 0, "internal error: %s", e.what());
        fail(run, err);
    }
}

void producer(Run& run)
{
    try {
        feed_produce(run.feed, run.base, run.work);
    } catch (const std::bad_alloc&) {
        fail_text(run, run.result_path,
                  "out of memory while drawing the signs");
    } catch (const std::exception& e) {
        Error err;
        set_error(err, "", 0, "internal error: %s", e.what());
        fail(run, err);
    }
}

// The calling thread's part: the lines in region order, the progress line.
void write_in_order(Run& run, OutputFile& result, ProgressLine* progress)
{
    const size_t count = run.lines.size();
    std::unique_lock lk(run.m);
    for (size_t next = 0; next < count;) {
        if (progress && progress->on)
            run.changed.wait_for(lk, std::chrono::milliseconds(250),
                                 [&] { return run.failed || run.ready[next]; });
        else
            run.changed.wait(lk, [&] { return run.failed || run.ready[next]; });
        if (run.failed)
            return;
        const int32_t done = run.regions_done;
        const double fraction = run.work.total_cost
                                    ? static_cast<double>(run.cost_done) /
                                          static_cast<double>(run.work.total_cost)
                                    : 1.0;
        std::vector<std::string> batch;
        for (; next < count && run.ready[next]; ++next)
            batch.push_back(std::move(run.lines[next]));
        const size_t first = next - batch.size();
        lk.unlock();
        if (progress)
            progress_show(*progress, done, fraction);
        for (size_t k = 0; k < batch.size(); ++k) {
            Error e;
            if (!write_region_lines(region_of(run, static_cast<int32_t>(first + k)), batch[k],
                                    result, e)) {
                fail(run, e);
                return;
            }
        }
        lk.lock();
    }
}

} // namespace

bool run_region_tests_threaded(const RunData& data, const RunConfig& cfg,
                               std::span<const PlannedRegion> regions, gsl_rng* r,
                               OutputFile& result, Error& err, ProgressLine* progress,
                               const PieceBounds& bounds, std::vector<RegionFacts>* facts)
{
    Run run(data, cfg, regions, result.path);
    if (facts)
        facts->resize(regions.size());
    run.facts = facts;
    run.resid = build_residual_table(build_expected_geno());
    run.centre = pheno_centre(data.pheno, data.n);
    // Nothing has drawn from r yet, so the sign source can take over its stream.
    init_sign_source(run.base, r, gsl_rng_default_seed);
    run.own = uses_own_generator(run.base);
    const int32_t threads = cfg.threads;
    CutSettings cut;
    cut.n = data.n;
    cut.n_perm = cfg.n_perm;
    cut.ro = cfg.ro;
    cut.threads = threads;
    cut.min_cost = bounds.min_cost;
    cut.max_cost = bounds.max_cost;
    if (!run.own)
        cut.max_draws = bounds.max_feed_draws;
    run.work = cut_work(regions, cut);
    run.lines.resize(regions.size());
    run.ready.assign(regions.size(), 0);
    run.split.resize(run.work.split_parts.size());
    // Own generator: each worker moves a copy from the stream's start. A
    // generic type: the producer draws on from the first region's signs.
    if (!run.own && !regions.empty())
        advance_signs(run.base, regions.front().first_draw);
    // A generic type: one thread draws, the others work.
    int32_t workers = run.own ? threads : std::max(1, threads - 1);
    workers = static_cast<int32_t>(
        std::min<size_t>(static_cast<size_t>(workers), std::max<size_t>(1, run.work.items.size())));
    run.feed.capacity = 2 * static_cast<size_t>(workers);
    // The jump's set-up (about 10 ms) pays only when a worker moves far; a
    // run without resamples draws nothing and never moves. A generator
    // whose recurrence cannot be recovered still steps, exactly.
    Mt19937Jumper jumper;
    const bool far = !regions.empty() && regions.front().first_draw > 0;
    if (run.own && cfg.n_perm > 0 && (workers > 1 || far) && mt19937_jumper_init(jumper))
        use_jumps(run.base, jumper);

    // A generic type: task 0 is the producer, the others are workers.
    const int tasks = workers + !run.own;
    const std::function<void(int)> task = [&run](int k) {
        if (!run.own && k == 0)
            producer(run);
        else
            worker(run);
    };
    TaskPool pool;
    StartFailure why;
    const int started = pool.start(tasks, task, &why);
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
        write_in_order(run, result, progress);
    // Workers finish their piece and stop; the feed wakes any that wait.
    run.stop.store(true);
    feed_cancel(run.feed);
    pool.join();
    if (progress)
        progress_end(*progress);
    if (run.failed) {
        err = run.err;
        return false;
    }
    return true;
}
