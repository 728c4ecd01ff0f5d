// One region of an adaptive plan run: its tests resampled in stages of
// doubling size on the counter-based signs (core/rng/counter_signs.h), each
// test counting the resamples whose statistic reaches its observed one until
// the --stop-hits-th or --n-perm-max (run/plan/sequential_p.h).
//
// The first stage (--n-perm-min resamples) is stored, as a fixed-count run
// stores its N_PERM: the moment scales, p_analytic, p_empirical and the
// skato and min-p calibrations come from it. Later stages keep a running
// count per test and nothing else. A block of resamples reports integer
// counts and its first exceedances' places, so blocks merge exactly in any
// order: the result is the same on any thread count and any cut.
//
// skato and the minimum-p are counted on a statistic fixed after the first
// stage: min over the tests (or rho) of the test's p on its first-stage
// calibration scale. Each such p falls as its statistic rises, so a
// resample reaches the observed minimum p when some test's statistic is at
// least that test's threshold, the least statistic whose p is at most the
// observed minimum: a comparison per test and resample, no tail.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rng/counter_signs.h"
#include "run/plan/plan_region.h"

// What one counter counts.
struct AdaptiveCounter {
    enum class Kind : uint8_t { stat, skato, minp };
    Kind kind = Kind::stat;
    int32_t test = 0;  // stat, skato: the distinct test
    int32_t stat = 0;  // stat: 0 vc, 1 burden
    float obs = 0.0f;  // stat: the observed statistic
    std::array<float, 8> rho_at{};             // skato: threshold of each rho's mix
    std::vector<int32_t> lanes;                // minp: lane rows (test * 2 + stat)
    std::vector<float> at;                     // minp: their thresholds
    // Resamples it may draw: --n-perm-max, or the first stage's count for a
    // test whose p_test is its p_exact (run/adaptive/adaptive_region.cpp).
    int64_t n_max = 0;
    int64_t exceed = 0;   // exceedances counted so far (below hits while running)
    int64_t stop_at = -1; // resamples drawn at the hits-th exceedance
    bool done = false;
};

// One block's counts: per counter, its exceedances and the places (resample
// indices, rising) of its first `need` ones.
struct BlockCounts {
    std::vector<int64_t> count;
    std::vector<std::vector<int64_t>> first;
};

// Each thread's arrays.
struct AdaptiveScratch {
    PlanScratch plan;
    std::vector<uint32_t> rows, lane_words, packed;
    std::vector<float> lanes;  // [test * 2 + stat][32] of one batch
    BlockCounts counts;
};

struct AdaptiveRegion {
    PlanRegion r;
    PlanFigures figures;
    std::vector<AdaptiveCounter> counters;
    int64_t stage_begin = 0, stage_end = 0;  // the stage in work
    BlockCounts stage;                       // its blocks merged
    // Per lane row (test * 2 + stat): whether a running counter reads it;
    // empty: every row (the first stage).
    std::vector<uint8_t> needed;
};

// The statistics of resamples first .. first + batch - 1 (batch <= 32) of
// every distinct test into scratch.lanes, on the signs of key.
// needed, when not empty, skips the rows no counter reads.
void adaptive_batch(const PlanShared& s, const PlanRegion& r, const CounterSignKey& key,
                    int64_t first, int32_t batch, AdaptiveScratch& scratch,
                    const std::vector<uint8_t>& needed = {});

// Resamples [k0, k1) of the first stage into r.vc_q and r.burden_q.
void adaptive_store_block(const PlanShared& s, PlanRegion& r, const CounterSignKey& key,
                          int64_t k0, int64_t k1, AdaptiveScratch& scratch);

// The first stage stored: the figures, the counters and their counts over
// it; then the stage [n_min, 2 n_min) (or none when every counter is done).
void adaptive_first_stage_done(const PlanShared& s, AdaptiveRegion& a, AdaptiveScratch& scratch);

// Counts resamples [k0, k1) of the stage in work into scratch.counts.
void adaptive_count_block(const PlanShared& s, const AdaptiveRegion& a,
                          const CounterSignKey& key, int64_t k0, int64_t k1,
                          AdaptiveScratch& scratch);

// Whether the stage's merged counts already hold the stopping hit of every
// running counter (then the rest of the stage changes nothing, when the
// merged blocks are the stage's first ones).
bool adaptive_determined(const AdaptiveRegion& a, int64_t hits);

// Adds a block's counts to the stage's.
void adaptive_merge(AdaptiveRegion& a, const BlockCounts& block, int64_t hits);

// Every block of the stage merged: stops the counters that are done and
// moves to the next stage. False when every counter is done.
bool adaptive_stage_done(const PlanShared& s, AdaptiveRegion& a);

// Whether a stage is in work.
inline bool adaptive_running(const AdaptiveRegion& a)
{
    return a.stage_end > a.stage_begin;
}

// The region's lines, every counter done.
std::string adaptive_region_text(const PlanShared& s, AdaptiveRegion& a, AdaptiveScratch& scratch);

// The least statistic q whose test_pvalue on the scale m is at most p (its
// p falls as q rises), found by bisection over the floats below q_obs when
// q_obs's p is at most p, else below the first of mean + 2^k standard
// deviations (k = 0 to 64) whose p is; +infinity when none is (the tail is
// undefined far out, where the chi-square tail underflows).
float p_threshold(const Moments& m, double p, float q_obs);
