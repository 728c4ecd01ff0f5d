/*
 * Counts the selections of every region in the file to find where each tested one's draws start in
 * the sign stream, cuts the window's tested regions into work items, and tests those on pool
 * threads while the calling thread writes. A worker turns an item's results into text and delivers
 * it to a slot numbered by the region's position in run.tested; the writer takes the slots in that
 * order, so the order in which workers finish never shows in the output. Failures on either side
 * go through pieces_fail, and err is filled only after the threads have been joined.
 */
#include "run/plan/plan_run.h"

#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/threads/task_pool.h"
#include "base/threads/task_threads.h"
#include "run/plan/plan_region.h"
#include "run/plan/plan_tests.h"
#include "core/region/region_plan.h"
#include "core/rng/mt19937_jump.h"
#include "core/rng/signs.h"
#include "run/schedule/ordered_pieces.h"
#include "run/schedule/run_threads.h"
#include "run/schedule/work_items.h"

namespace {

// A region whose resamples are cut into blocks.
struct SplitPlan {
    SplitGate gate;
    // Filled by one worker under the gate, then shared by all of the region's blocks, each working
    // on its own range of resamples.
    PlanRegion region;
};

struct PlanRunState {
    const PlanShared& shared;
    // Indexed by the region's number in the file, unlike tested and the text slots, which are
    // indexed by position among the window's tested regions.
    const std::vector<PlanRegionCounts>& counts;
    std::vector<PlannedRegion> tested;  // the window's tested regions, with offsets
    PieceRun pieces;                    // texts per tested region of the window
    std::vector<std::unique_ptr<SplitPlan>> split;  // guarded by pieces.m

    PlanRunState(const PlanShared& s, const std::vector<PlanRegionCounts>& c) : shared(s), counts(c)
    {
    }
};

// The buffers one thread keeps from item to item. A split region lives in SplitPlan instead, since
// several threads need it.
struct Worker {
    PlanRegion region;
    PlanScratch scratch;
};

void whole_regions(PlanRunState& run, const WorkItem& item, SignSource& signs, Worker& w)
{
    const PlanShared& s = run.shared;
    const std::atomic<bool>& stop = run.pieces.stop;
    // The flag is read between regions, so a failure elsewhere cuts a long item short. Relaxed
    // order is enough: the flag only says stop, and the error itself is read after the join.
    for (int32_t i = item.first; i < item.last && !stop.load(std::memory_order_relaxed); ++i) {
        // With regions 4 and 7 of the file tested, i = 1 gives j = 7; the text still goes to slot
        // 1.
        const int32_t j = run.tested[static_cast<size_t>(i)].region;
        plan_region_prepare(s, j, run.counts[static_cast<size_t>(j)], w.region);
        // The source stands at the item's first draw, and each region reads on from where the one
        // before it ended, so the regions of an item must run in order.
        plan_region_block(s, w.region, 0, s.cfg->n_perm, signs, w.scratch);
        pieces_deliver(run.pieces, i, plan_region_text(s, w.region, w.scratch), 0);
    }
}

void region_block(PlanRunState& run, const WorkItem& item, SignSource& signs, Worker& w)
{
    SplitPlan& g = split_of(run.pieces, run.split, item.split);
    const auto prepare = [&] {
        const int32_t j = run.tested[static_cast<size_t>(item.first)].region;
        plan_region_prepare(run.shared, j, run.counts[static_cast<size_t>(j)], g.region);
    };
    // False means that another block's worker failed to prepare the region. That worker throws and
    // so reports the error; this one just leaves.
    if (!split_prepared(g.gate, prepare))
        return;
    plan_region_block(run.shared, g.region, item.k_begin, item.k_end, signs, w.scratch);
    if (!split_block_done(g.gate))
        return;
    // The last block: every other one has written its resamples.
    std::string text = plan_region_text(run.shared, g.region, w.scratch);
    // The text has to be complete before this call, because g refers to the entry being released.
    split_release(run.pieces, run.split, item.split);
    pieces_deliver(run.pieces, item.first, std::move(text), 0);
}

void do_item(PlanRunState& run, const WorkItem& item, SignSource& signs, Worker& w)
{
    if (item.split < 0)
        whole_regions(run, item, signs, w);
    else
        region_block(run, item, signs, w);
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
            // False means the run has failed and the error is already recorded, so there is
            // nothing to add here.
            if (!pieces_take(run.pieces, next, text))
                return;
            // Moves for tested regions only: in a window of regions 3, 4 and 5 with only 4 tested,
            // region 4 waits for slot 0 and the other two are written without waiting.
            ++next;
        } else {
            text = untested_region_text(s, j, c);
        }
        Error e;
        const Region& g = s.data->regions[static_cast<size_t>(j)];
        if (c.tested &&
            (std::printf("Processing %s\n", g.gene.c_str()) < 0 || std::fflush(stdout) != 0)) {
            set_error(e, "standard output", 0, "write failed");
            // Recording the error this way also stops the workers, which would otherwise go on
            // testing regions nobody writes.
            pieces_fail(run.pieces, e);
            return;
        }
        if (!write_output_bytes(out, text.data(), text.size(), e)) {
            pieces_fail(run.pieces, e);
            return;
        }
    }
}

} // namespace

bool run_plan_fast(const RunData& data, const RunConfig& cfg, const PlanFile& plan,
                   uint32_t stats, const PlanWindow& window, const RegionPlaces& places,
                   gsl_rng* r, OutputFile& out, Error& err)
{
    if (!plan_matches_regions(plan, data, cfg.region_path, err))
        return false;
    PlanShared shared;
    plan_shared_init(shared, data, cfg, plan, stats, places);
    // Every region's selections, for the stream offsets: a region draws
    // a sign per trio (or family) and resample when one of its tests is
    // tested, none otherwise.
    std::vector<PlanRegionCounts> counts(static_cast<size_t>(data.n_regions));
    PlanRunState run(shared, counts);
    run.pieces.out_path = out.path;
    // With 500 sign units and 1000 resamples a tested region takes 500000 draws; a negative n_perm
    // counts as zero.
    const uint64_t per_region = static_cast<uint64_t>(data.sign_units()) *
                                static_cast<uint64_t>(cfg.n_perm > 0 ? cfg.n_perm : 0);
    uint64_t offset = 0;
    // Regions outside the window are counted too, since their draws shift the later ones. If
    // regions 0 and 2 are tested and 1 is not, at 500000 draws each, region 2 starts at 500000.
    for (int32_t j = 0; j < data.n_regions; ++j) {
        PlanRegionCounts& c = counts[static_cast<size_t>(j)];
        count_plan_region(shared, j, c);
        if (!c.tested)
            continue;
        if (j >= window.lo && j < window.hi)
            run.tested.push_back({j, c.n_union, offset});
        // Checked before the addition, because an unsigned sum would wrap round and give two
        // regions the same signs.
        if (offset > std::numeric_limits<uint64_t>::max() - per_region) {
            set_error(err, "", 0, "the regions need more than 2^64 random draws in all");
            return false;
        }
        offset += per_region;
    }
    if (window.header) {
        const std::string head = cfg.fingerprint_line + plan_tests_header();
        if (!write_output_bytes(out, head.data(), head.size(), err))
            return false;
    }
    PieceRun& p = run.pieces;
    init_sign_source(p.base, r, gsl_rng_default_seed);
    p.own = uses_own_generator(p.base);
    const int32_t threads = std::max(1, usable_threads(cfg.threads));
    const PieceBounds bounds;
    CutSettings cut;
    cut.n = data.n;
    cut.signs = data.sign_units();
    cut.n_perm = cfg.n_perm;
    cut.ro = 0;
    cut.threads = threads;
    cut.min_cost = least_piece_cost(bounds, cfg.n_perm);
    cut.max_cost = bounds.max_cost;
    pieces_cut(p, run.tested, cut, bounds.max_feed_draws);
    run.split.resize(p.work.split_parts.size());
    const int32_t workers = pieces_workers(p, threads);
    Mt19937Jumper jumper;
    const bool far = !run.tested.empty() && run.tested.front().first_draw > 0;
    // Jumps are worth their setup only when draws must be passed over: several workers each skip
    // the others' pieces, and a window may start late in the stream. A single worker starting at 0
    // reads straight on.
    if (p.own && (workers > 1 || far) && mt19937_jumper_init(jumper))
        use_jumps(p.base, jumper);

    TaskPool pool;
    // A generic generator type needs one more task, the producer of signs. With no items no thread
    // is started, yet the untested regions' lines are still written below.
    pieces_start(p, pool, p.work.items.empty() ? 0 : workers + !p.own, [&run] {
        std::unique_ptr<Worker> w;
        pieces_worker(run.pieces, [&](const WorkItem& item, SignSource& signs) {
            // Made on a thread's first item, so an idle thread allocates nothing, and inside
            // pieces_worker, which turns a failed allocation into a run error.
            if (!w)
                w = std::make_unique<Worker>();
            do_item(run, item, signs, *w);
        });
    });
    if (!p.stop.load())
        write_in_order(run, window, out);
    // Needed after success as well: the workers use run and the locals it refers to, and p.err is
    // read below without the lock.
    pieces_stop(p, pool);
    if (p.failed) {
        err = p.err;
        return false;
    }
    return true;
}
