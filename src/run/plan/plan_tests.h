// Many tests in one pass: every mask x bin x statistic of each region from
// one assembly of the region and one set of n x n_perm signs, then the
// region's omnibus p-values (omnibus/). Writes OUTDIR/tests.tsv:
//
//   region first last test statistic status n_selected n_informative_trios
//   selected_mac q_obs scaled_stat scaled_df kurtosis_stat kurtosis_df
//   p_scaled p_kurtosis p_empirical p_test rho p_acat p_minp
//
// one line per region x mask x bin x statistic (test = REGION.MASK.BIN),
// then one line per region with statistic "omnibus". For vc and burden the
// columns first, last and scaled_stat to p_empirical are the fields of the
// result line the eleven-argument run writes for the same selection (with
// --pvalues), in the same text; p_test is the kurtosis-scale p where
// defined, else the scaled one. For skato they are those of the best rho
// (in column rho) and p_test is the min over rho calibrated on the
// resamples. NA where a value is undefined or does not apply.
#pragma once
#include <cstdint>
#include <string>

#include <gsl/gsl_rng.h>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "run/plan/plan_file.h"
#include "run/plan/plan_run.h"

// Statistics a plan run computes, a bit each.
enum : uint32_t { plan_vc = 1, plan_burden = 2, plan_skato = 4 };

// "vc,burden,skato" and any non-empty subset, in any order; false on
// anything else.
bool parse_statistic_list(const std::string& text, uint32_t& stats);

std::string plan_tests_header();

// The closing line of a plan run: which statistics ran on which masks and
// bins, into file, e.g. "tests: vc, burden, skato of mask all x bin 0.01
// in 12 regions, and an omnibus line (p_acat, p_minp) per region, in
// o/tests.tsv".
// An adaptive run (adaptive given) says so before ", in": ", resampled
// adaptively (1000 to 100000000 resamples, each test to 100 exceedances)".
std::string plan_summary_line(const PlanFile& plan, uint32_t stats, const std::string& file,
                              const RunConfig::Adaptive* adaptive = nullptr);

// Runs the plan over the window's regions of data (read and cleaned;
// parent_freq set) with cfg's settings (cfg.maf_cutoff unused: each test
// has its bin's bound): the fast path (run/plan/plan_run.h), or with cfg.plain
// the reference loops, one region after another. r has not been drawn
// from. Regions in plan order must be those of the region file.
bool run_test_plan(const RunData& data, const RunConfig& cfg, const PlanFile& plan,
                   uint32_t stats, const PlanWindow& window, const RegionPlaces& places,
                   gsl_rng* r, OutputFile& out, Error& err);
