// The per-region loop: assembly, observed statistic, resampling, progress
// line and result line, region by region in file order.
#pragma once
#include <gsl/gsl_rng.h>

#include "input/diag.h"
#include "input/output_file.h"
#include "input/run_config.h"
#include "input/run_data.h"

// Qstat_p holds cfg.n_perm floats. Draws from r only for tested regions.
bool run_region_tests(const RunData& data, const RunConfig& cfg, gsl_rng* r, float* Qstat_p,
                      OutputFile& result, Error& err);
