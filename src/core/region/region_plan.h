// Which regions are tested, decided before any is tested, and where the
// signs of each tested region start in the generator's stream. A tested
// region draws a sign per trio (or per family) and resample, a skipped one none, so the offsets
// follow from the selection alone; work can then be cut anywhere and still
// see exactly the signs of the serial run.
#pragma once
#include <cstdint>
#include <vector>

#include "base/diag/diag.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"

struct PlannedRegion {
    int32_t region = 0;      // 0-based index into data.regions
    int32_t n_selected = 0;  // selected variants (at least cfg.min_variants)
    uint64_t first_draw = 0; // offset of its first sign in the stream
};

struct RegionPlan {
    std::vector<PlannedRegion> tested; // in region-file order
    std::vector<int32_t> n_selected;   // per region of the file, tested or not
    uint64_t draws_per_region = 0;     // sign units (trios or families) * n_perm
    uint64_t total_draws = 0;
};

// Preconditions: the inputs read and quality control done (data.mend set).
// Fails only when the run would need more than 2^64 - 1 draws.
bool plan_regions(const RunData& data, const RunConfig& cfg, RegionPlan& plan, Error& err);
