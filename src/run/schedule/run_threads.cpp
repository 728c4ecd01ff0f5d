#include "run/schedule/run_threads.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/threads/task_pool.h"
#include "core/region/assemble.h"
#include "core/region/transmission.h"
#include "core/rng/mt19937_jump.h"
#include "core/rng/signs.h"
#include "run/schedule/ordered_pieces.h"
#include "run/schedule/region_tests.h"
#include "run/schedule/work_items.h"
#include "core/stat/moments.h"
#include "core/stat/region_analytic.h"
#include "core/stat/resample_fast.h"
#include "core/stat/statistic.h"

namespace {

// A region whose resamples are cut into blocks: what the blocks share.
struct SplitRegion {
    SplitGate gate;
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
    ResidualTable resid{};
    float centre = 0.0f;
    PieceRun pieces;  // texts are the regions' lines

    // Guarded by pieces.m: filled as the lines are; the split regions.
    std::vector<RegionFacts>* facts = nullptr;
    std::vector<std::unique_ptr<SplitRegion>> split;

    Run(const RunData& d, const RunConfig& c, std::span<const PlannedRegion> g,
        const std::string& path)
        : data(d), cfg(c), regions(g)
    {
        pieces.out_path = path;
    }
};

void deliver(Run& run, int32_t r, std::string&& line, const RegionFacts& facts, uint64_t cost)
{
    std::lock_guard lk(run.pieces.m);
    if (run.facts)
        (*run.facts)[static_cast<size_t>(r)] = facts;
    pieces_deliver_locked(run.pieces, r, std::move(line), cost);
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
    // Only the table shows them, and the eigenvalues cost more than the rest
    // of a run without resamples.
    set_region_tails(f, w, run.data, run.cfg, run.centre, q_obs, Qstat, analytic);
    return f;
}

void whole_regions(Run& run, const WorkItem& item, SignSource& signs, WorkerScratch& s)
{
    const int32_t n_perm = run.cfg.n_perm;
    s.Qstat.resize(static_cast<size_t>(n_perm));
    for (int32_t r = item.first; r < item.last && !run.pieces.stop.load(std::memory_order_relaxed);
         ++r) {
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

void region_block(Run& run, const WorkItem& item, SignSource& signs, WorkerScratch& s)
{
    SplitRegion& g = split_of(run.pieces, run.split, item.split);
    const auto prepare = [&] {
        assemble(run, item.first, g.w);
        prepare_fast(g.w, run.data.pheno, run.data.n, run.centre, run.cfg.ro, g.products);
        g.q_obs = g.products.q_obs;
        g.Qstat.resize(static_cast<size_t>(run.cfg.n_perm));
    };
    if (!split_prepared(g.gate, prepare))
        return;
    resample_fast_block(g.w, g.products, run.data.pheno, run.data.n, run.centre, run.cfg.ro,
                        item.k_end - item.k_begin, signs, s.fast,
                        g.Qstat.data() + item.k_begin);
    if (!split_block_done(g.gate))
        return;
    // The last block: every other one has finished writing its part of Qstat.
    std::string line = region_result_line(region_of(run, item.first), run.cfg, g.q_obs,
                                          g.Qstat.data());
    const uint64_t cost = region_cost(run.data.n, run.cfg.n_perm, run.cfg.ro, g.w.n_selected);
    const RegionFacts facts =
        run.facts ? facts_of(run, g.w, g.q_obs, g.Qstat.data(), s.analytic) : RegionFacts{};
    split_release(run.pieces, run.split, item.split);
    deliver(run, item.first, std::move(line), facts, cost);
}

void do_item(Run& run, const WorkItem& item, SignSource& signs, WorkerScratch& s)
{
    if (item.split < 0)
        whole_regions(run, item, signs, s);
    else
        region_block(run, item, signs, s);
}

// The calling thread's part: the lines in region order, the progress line.
void write_in_order(Run& run, OutputFile& result, ProgressLine* progress)
{
    PieceRun& p = run.pieces;
    const size_t count = p.texts.size();
    std::unique_lock lk(p.m);
    for (size_t next = 0; next < count;) {
        if (progress && progress->on)
            p.changed.wait_for(lk, std::chrono::milliseconds(250),
                               [&] { return p.failed || p.ready[next]; });
        else
            p.changed.wait(lk, [&] { return p.failed || p.ready[next]; });
        if (p.failed)
            return;
        const int32_t done = p.regions_done;
        const double fraction = p.work.total_cost
                                    ? static_cast<double>(p.cost_done) /
                                          static_cast<double>(p.work.total_cost)
                                    : 1.0;
        std::vector<std::string> batch;
        for (; next < count && p.ready[next]; ++next)
            batch.push_back(std::move(p.texts[next]));
        const size_t first = next - batch.size();
        lk.unlock();
        if (progress)
            progress_show(*progress, done, fraction);
        for (size_t k = 0; k < batch.size(); ++k) {
            Error e;
            if (!write_region_lines(region_of(run, static_cast<int32_t>(first + k)), batch[k],
                                    result, e)) {
                pieces_fail(p, e);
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
    PieceRun& p = run.pieces;
    if (facts)
        facts->resize(regions.size());
    run.facts = facts;
    run.resid = build_residual_table(build_expected_geno());
    run.centre = pheno_centre(data.pheno, data.n, cfg.centre);
    // Nothing has drawn from r yet, so the sign source can take over its stream.
    init_sign_source(p.base, r, gsl_rng_default_seed);
    p.own = uses_own_generator(p.base);
    const int32_t threads = cfg.threads;
    CutSettings cut;
    cut.n = data.n;
    cut.signs = data.sign_units();
    cut.n_perm = cfg.n_perm;
    cut.ro = cfg.ro;
    cut.threads = threads;
    cut.min_cost = least_piece_cost(bounds, cfg.n_perm);
    cut.max_cost = bounds.max_cost;
    pieces_cut(p, regions, cut, bounds.max_feed_draws);
    run.split.resize(p.work.split_parts.size());
    const int32_t workers = pieces_workers(p, threads);
    // The jump's set-up (about 10 ms) pays only when a worker moves far; a
    // run without resamples draws nothing and never moves. A generator
    // whose recurrence cannot be recovered still steps, exactly.
    Mt19937Jumper jumper;
    const bool far = !regions.empty() && regions.front().first_draw > 0;
    if (p.own && cfg.n_perm > 0 && (workers > 1 || far) && mt19937_jumper_init(jumper))
        use_jumps(p.base, jumper);

    TaskPool pool;
    pieces_start(p, pool, workers + !p.own, [&run] {
        WorkerScratch s;
        pieces_worker(run.pieces, [&](const WorkItem& item, SignSource& signs) {
            do_item(run, item, signs, s);
        });
    });
    if (!p.stop.load())
        write_in_order(run, result, progress);
    // Workers finish their piece and stop; the feed wakes any that wait.
    pieces_stop(p, pool);
    if (progress)
        progress_end(*progress);
    if (p.failed) {
        err = p.err;
        return false;
    }
    return true;
}
