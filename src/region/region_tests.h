// The per-region loop: assembly, observed statistic, resampling, progress
// line and result line, region by region in file order.
#pragma once
#include <span>

#include <gsl/gsl_rng.h>

#include "input/diag.h"
#include "input/output_file.h"
#include "input/run_config.h"
#include "input/run_data.h"
#include "schedule/region_plan.h"

// Tests the planned regions `regions` (a contiguous run of plan.tested) in
// order. r has not been drawn from; its stream is first moved to the first
// region's offset. Qstat_p holds cfg.n_perm floats.
bool run_region_tests(const RunData& data, const RunConfig& cfg,
                      std::span<const PlannedRegion> regions, gsl_rng* r, float* Qstat_p,
                      OutputFile& result, Error& err);
