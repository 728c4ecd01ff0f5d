// The per-region loop: assembly, observed statistic, resampling, progress
// line and result line, region by region in file order.
#pragma once
#include <span>
#include <string>
#include <vector>

#include <gsl/gsl_rng.h>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/region/region_plan.h"
#include "run/schedule/progress_line.h"
#include "core/stat/moments.h"
#include "core/stat/region_facts.h"

// Tests the planned regions `regions` (a contiguous run of plan.tested) in
// order. r has not been drawn from; its stream is first moved to the first
// region's offset. Qstat_p holds cfg.n_perm floats.
// progress, when given, is shown after each region. facts, when given, is
// resized to regions.size() and gets each region's facts in the same order.
bool run_region_tests(const RunData& data, const RunConfig& cfg,
                      std::span<const PlannedRegion> regions, gsl_rng* r, float* Qstat_p,
                      OutputFile& result, Error& err, ProgressLine* progress = nullptr,
                      std::vector<RegionFacts>* facts = nullptr);

// A tested region's result line from its observed statistic and its
// cfg.n_perm resampled ones, in resample order (with the p-values when
// cfg.pvalues).
std::string region_result_line(const Region& g, const RunConfig& cfg, float q_obs,
                               const float* Qstat_p);

// A tested region's output: "Processing NAME" on standard output, flushed,
// then its result line.
bool write_region_lines(const Region& g, const std::string& line, OutputFile& result, Error& err);
