// The region loop on several threads, writing exactly the bytes of the
// serial loop (run/schedule/region_tests.h): the work is cut into pieces that
// know their place in the sign stream (run/schedule/work_items.h), workers take
// the pieces in stream order, and the calling thread writes each region's
// lines in region order as soon as all earlier regions are done.
#pragma once
#include <span>
#include <vector>

#include <gsl/gsl_rng.h>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/region/region_plan.h"
#include "run/schedule/progress_line.h"
#include "run/schedule/work_items.h"
#include "core/stat/region_facts.h"

// How large the pieces of work are (see CutSettings).
struct PieceBounds {
    // Least work in a piece: about 50 ms of one core, so that moving a
    // worker's generator to the piece's first draw stays a small share.
    uint64_t min_cost = cost_per_second / 20;
    // Most: about a second, so that the lines come out steadily and a
    // failing run stops soon.
    uint64_t max_cost = cost_per_second;
    // A generic type's piece holds at most this many signs (128 KiB of bits).
    uint64_t max_feed_draws = uint64_t{1} << 20;
};

// The least piece pays for a worker's move in the sign stream; without
// resamples nothing moves, and a run of analytic tests alone (whose cost the
// estimate leaves out) would otherwise fit in one piece, on one thread.
inline uint64_t least_piece_cost(const PieceBounds& b, int32_t n_perm)
{
    return n_perm > 0 ? b.min_cost : 0;
}

// As run_region_tests, on cfg.threads threads (not for cfg.plain). r has
// not been drawn from. A failure anywhere (a write, memory, starting a
// thread) stops every thread and returns false with err set; no thread is
// left running. progress may be null; facts as in run_region_tests.
bool run_region_tests_threaded(const RunData& data, const RunConfig& cfg,
                               std::span<const PlannedRegion> regions, gsl_rng* r,
                               OutputFile& result, Error& err, ProgressLine* progress,
                               const PieceBounds& bounds = PieceBounds{},
                               std::vector<RegionFacts>* facts = nullptr);
