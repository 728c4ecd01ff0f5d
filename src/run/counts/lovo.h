// Leave one variant out: the K tested regions (or tests of a plan) with the
// smallest p-value again, once per selected variant with that variant left
// out, each on the region's own signs (the same stream offset as its run),
// so that a change in p is the variant's alone. Writes OUTDIR/lovo.tsv:
//
//   region test statistic   the region, the test (the region's name in a
//                           single run), vc or burden
//   variant id              the variant left out: number and ID (NA
//                           without --variants)
//   p_full p                p with every selected variant (the p of the run's
//                           line: kurtosis scale where defined, else scaled)
//                           and without this one, %.6e
//   change                  p - p_full
//
// Lines go by the targets' p (smallest first, then file order), then by
// variant number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/region/region_plan.h"
#include "core/stat/region_facts.h"
#include "run/plan/plan_file.h"
#include "run/table/variant_table.h"

struct LovoTarget {
    int32_t region = 0;             // 0-based
    std::string test;               // its name in the run's lines
    int32_t ro = 0;                 // 0 vc, 1 burden
    std::vector<int32_t> variants;  // the selected variants, 0-based, rising
    uint64_t first_draw = 0;        // where the region's signs start
    double p = 0.0;                 // as the run reported it
};

// The K smallest-p tested regions of a single run (facts: one per planned
// region of plan.tested, in order), selecting with freq.
std::vector<LovoTarget> single_run_targets(const RunData& data, const RunConfig& cfg,
                                           const RegionPlan& plan,
                                           const std::vector<RegionFacts>& facts,
                                           const std::vector<float>& freq, int32_t k);

// The K smallest-p vc and burden lines of a plan run's tests.tsv, read
// back from tests_path once complete.
bool plan_targets(const RunData& data, const RunConfig& cfg, const PlanFile& plan,
                  uint32_t stats, const std::string& tests_path, int32_t k,
                  std::vector<LovoTarget>& out, Error& err);

bool write_lovo(OutputFile& out, const RunData& data, const RunConfig& cfg,
                const std::vector<LovoTarget>& targets, const VariantTable* variants,
                Error& err);
