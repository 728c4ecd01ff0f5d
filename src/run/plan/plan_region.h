// One region of a test plan on the fast path, in three steps that any thread
// can take: prepare (assembly at the largest bin, each test's columns),
// blocks of resamples (any cut, in stream order of its signs), then the
// text of its lines once every block is done.
//
// The tests share the work of one single run: each batch of 32 resamples
// draws the region's signs once and lays them out once; the variance-
// component sums S_c of every column of the region are formed once, in trio
// order as the single run forms them, and each test folds its own columns
// in rising order (core/stat/sparse_columns.h), so its statistic has the single
// run's bits. The burden statistic sums per-trio totals over the test's own
// columns, so each test keeps its own pass, on the same lane words. Tests
// with the same columns (bins that add no variant) are computed once.
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/counts/variant_counts.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/omnibus/skato.h"
#include "run/plan/plan_file.h"
#include "core/data/region_place.h"
#include "core/region/assemble.h"
#include "core/rng/signs.h"
#include "core/stat/moments_lanes.h"
#include "core/stat/region_analytic.h"
#include "core/stat/resample_fast.h"
#include "core/exact/exact_tail.h"
#include "core/omnibus/minp.h"
#include "run/plan/sequential_p.h"

// What every region of the run reads; set up once, read-only after.
struct PlanShared {
    const RunData* data = nullptr;
    const RunConfig* cfg = nullptr;
    const PlanFile* plan = nullptr;
    const RegionPlaces* places = nullptr;  // empty: positions NA
    uint32_t stats = 0;
    ResidualTable resid{};
    float centre = 0.0f;
    RunConfig all_cfg;   // min_variants 0 (data.in_bins selects)
    RunConfig line_cfg;  // result lines with their p-values
    size_t n_tests = 0;  // masks x bins, mask-major
    bool need_vc = false, need_burden = false;
    std::string all_ones;  // the member row of a plan of all members
    CountContext counts;  // the transmission counts of each test
};

// data read and cleaned, data.parent_freq and the bins set (run/plan/plan_bins.h).
void plan_shared_init(PlanShared& s, const RunData& data, const RunConfig& cfg,
                      const PlanFile& plan, uint32_t stats, const RegionPlaces& places);

// A region's selections from the frequencies alone, before any assembly:
// each test's selected variants and minor allele count, and whether any test
// is tested (so the region draws its signs).
struct PlanRegionCounts {
    bool tested = false;
    int32_t n_union = 0;  // selected at the largest bin, in any mask
    std::vector<int32_t> n_selected;  // per test
    std::vector<long long> mac;       // per test
};

void count_plan_region(const PlanShared& s, int32_t j, PlanRegionCounts& c);

// Whether test t (mask-major) of region j selects variant q (0-based, in
// the region's span): the counts' and the assembly's rule.
bool plan_test_selects(const PlanShared& s, int32_t j, size_t t, size_t q);

// The lines of a region none of whose tests is tested.
std::string untested_region_text(const PlanShared& s, int32_t j, const PlanRegionCounts& c);

// A tested region in work.
struct PlanRegion {
    int32_t j = -1;
    RegionWork all;                        // every candidate at the largest bin
    std::vector<std::vector<int32_t>> cols; // per test: its columns of all, rising
    std::vector<RegionWork> works;          // per test: those columns alone
    std::vector<int32_t> first_of;          // per test: the first test with its columns
    std::vector<int32_t> distinct;          // the tested tests that are first of their columns
    bool shared = false;   // the shared lanes apply (every product finite)
    FastProducts vc_all;   // stat_choice 0 over all
    std::vector<float> obs_sums;  // the observed column sums of all
    std::vector<FastProducts> own_vc, own_burden;  // per test, for distinct ones
    std::vector<float> vc_obs, burden_obs;         // per test
    std::vector<float> vc_q, burden_q;             // per test, n_perm each
};

// Each thread's own arrays.
struct PlanScratch {
    FastScratch fast;
    std::vector<float> sums;  // column sums of one batch
    float out[32];
    SkatoScratch sk;
    std::vector<float> order;
    std::vector<uint8_t> hit;
    std::vector<const float*> series;  // the region's vc and burden resamples
    std::vector<float> series_obs;
    std::vector<SeriesMoments> moments;
    RegionAnalytic analytic;  // p_analytic and the exact p-values' units
    TestCountScratch counts;
};

// Fills r for region j (tested by count_plan_region); throws
// std::logic_error when the assembly selects otherwise than c says.
void plan_region_prepare(const PlanShared& s, int32_t j, const PlanRegionCounts& c,
                         PlanRegion& r);

// Resamples [k0, k1) of every distinct test into r.vc_q and r.burden_q,
// drawing exactly n signs per resample from signs. Blocks of one region may
// run at once on different threads: each reads r and writes its own
// resamples only.
void plan_region_block(const PlanShared& s, PlanRegion& r, int32_t k0, int32_t k1,
                       SignSource& signs, PlanScratch& scratch);

// The region's lines and its omnibus line, every resample done.
std::string plan_region_text(const PlanShared& s, PlanRegion& r, PlanScratch& scratch);

// The resamples a region stores: N_PERM, or an adaptive run's first stage.
inline int32_t plan_stage_resamples(const RunConfig& cfg)
{
    if (cfg.adaptive.on)
        return static_cast<int32_t>(cfg.adaptive.n_min);
    return cfg.n_perm > 0 ? cfg.n_perm : 0;
}

// One distinct test's figures for one statistic, from the stored resamples.
struct StatFigures {
    std::vector<std::string> result;
    float q_obs = 0.0f;
    double p_test = std::numeric_limits<double>::quiet_NaN();
    double rho = std::numeric_limits<double>::quiet_NaN();
    ExactTail exact;        // by enumeration (NaN above --exact-max)
    bool constant = false;  // every resample equals the observed statistic
    double p_analytic = std::numeric_limits<double>::quiet_NaN();
    SequentialP seq;        // an adaptive run's resampled p
};

// plan_region_text in two steps: the figures of every distinct test (for
// an adaptive run, of its first stage), then the lines.
struct PlanFigures {
    std::vector<std::array<StatFigures, 3>> fig;  // [test][0 vc, 1 burden, 2 skato]
    std::vector<int32_t> informative;             // per test
    std::vector<ScaledTest> minp;                 // the vc and burden tests, for p_minp
    std::vector<std::array<int32_t, 2>> minp_of;  // each one's test and statistic
    SequentialP minp_seq;                         // an adaptive run's p_minp
};
void plan_region_figures(const PlanShared& s, PlanRegion& r, PlanScratch& scratch,
                         PlanFigures& figures);
std::string plan_region_lines(const PlanShared& s, PlanRegion& r, PlanScratch& scratch,
                              const PlanFigures& figures);
