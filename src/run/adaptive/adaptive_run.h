// An adaptive plan run: the window's tested regions on --threads threads,
// scheduled by region and stage. A region's first task assembles it; each
// stage is cut into blocks of resamples that any thread takes (a long
// stage of a significant region spreads over every core while the other
// regions go on); the last block of a stage merges the counts and starts the
// next stage or finishes the region. The lines are written in region order.
// Memory: the regions in work (a few per thread), each with its first stage
// and a count per test; no stored resamples after the first stage.
#pragma once
#include <cstdint>

#include "base/diag/diag.h"
#include "base/io/output_file.h"
#include "core/data/region_place.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "run/plan/plan_file.h"
#include "run/plan/plan_run.h"

// data read and cleaned, data.parent_freq set; seed keys the signs with the
// region's index in the region file (core/rng/counter_signs.h).
bool run_plan_adaptive(const RunData& data, const RunConfig& cfg, const PlanFile& plan,
                       uint32_t stats, const PlanWindow& window, const RegionPlaces& places,
                       uint64_t seed, OutputFile& out, Error& err);
