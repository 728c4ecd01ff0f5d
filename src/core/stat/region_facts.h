// What a tested region tells beyond its result line: the observed statistic,
// its scaled columns and p-values, and how many trios carry information. The
// region loop hands one of these per tested region to whoever keeps a
// per-region record (the run's table, its closing counts).
#pragma once
#include <cstdint>

#include "core/data/run_config.h"
#include "core/region/assemble.h"
#include "core/stat/moments.h"
#include "core/stat/pvalues.h"

struct RegionFacts {
    // Trios whose residual is not 0 at one selected variant at least: only
    // they move the statistic under sign flips. With none, every resampled
    // statistic equals the observed one and the scale columns are undefined.
    // Counted in full only for a run that writes its table; otherwise 0 or
    // 1 (whether there is one), which is all the closing count needs.
    int32_t n_informative_trios = 0;
    float q_obs = 0.0f;
    ResultColumns cols;   // exactly the values of result columns 4 to 7
    PValues p;            // computed whether or not the result file shows them
    double p_analytic = 0.0;  // region_analytic.h; NaN where undefined
    double p_exact = 0.0;     // by enumeration (core/exact/exact_tail.h); NaN above --exact-max
    bool degenerate = false;  // the statistic cannot change under flips: no p-value
};

// Trios of w.geno (n rows of w.n_selected residuals) with a non-zero
// residual; with all false, stops at the first (1) and gives 0 or 1.
int32_t count_informative_trios(const RegionWork& w, int32_t n, bool all = true);

// The facts of a tested region from its assembled work, observed statistic
// and cfg.n_perm resampled ones. Without a table (cfg.table_path empty) only
// whether a trio is informative: the rest is for the table.
RegionFacts region_facts(const RegionWork& w, int32_t n, const RunConfig& cfg, float q_obs,
                         const float* Qstat_p);
