// Which tested regions select each variant: the variants of variants.tsv
// and its regions column. A region of a single run selects the variants of
// its span that pass the four filters; a region of a test plan the members
// that a tested test of it selects. Both follow from the frequencies and
// the plan alone, so every shard knows them for every region.
#pragma once
#include <cstdint>
#include <vector>

#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "run/plan/plan_region.h"
#include "core/region/region_plan.h"

// Variant q's regions (0-based indices, rising) are
// region[start[q]] .. region[start[q + 1] - 1]; start has nall + 1 entries.
struct VariantRegions {
    std::vector<uint64_t> start;
    std::vector<int32_t> region;

    bool any(size_t q) const { return start[q + 1] > start[q]; }
    int32_t owner(size_t q) const { return region[start[q]]; }
};

// The tested regions of a single run (plan.tested), selecting with freq.
VariantRegions single_run_regions(const RunData& data, const RunConfig& cfg,
                                  const RegionPlan& plan, const std::vector<float>& freq);

// The regions of a test plan (shared set up; data.parent_freq set).
VariantRegions test_plan_regions(const PlanShared& shared);
