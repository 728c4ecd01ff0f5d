// A test plan on the fast path: the regions of a window, tested on
// --threads threads as the single run tests its regions (pieces of whole
// regions, or blocks of a heavy region's resamples, each knowing where its
// signs start in the stream; run/schedule/work_items.h), and their lines
// written in region order by the calling thread. The bytes do not depend
// on the thread count, and a window gives exactly its regions' lines of
// the whole run, so shards join to the whole run's file.
#pragma once
#include <cstdint>

#include <gsl/gsl_rng.h>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "run/plan/plan_file.h"
#include "core/data/region_place.h"

struct PlanWindow {
    int32_t lo = 0, hi = 0;  // the regions [lo, hi) of the file
    bool header = true;      // the file's header line first
};

// data read and cleaned, data.parent_freq set; r not drawn from (its stream
// starts at the file's first region whatever the window). Regions of the
// plan must be those of the region file (checked before anything is
// written).
bool run_plan_fast(const RunData& data, const RunConfig& cfg, const PlanFile& plan,
                   uint32_t stats, const PlanWindow& window, const RegionPlaces& places,
                   gsl_rng* r, OutputFile& out, Error& err);
