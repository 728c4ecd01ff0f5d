// The plan of a study without DIR/tests.txt: every region as one mask of
// all its variants (those that pass the selection's filters) and one bin,
// the frequency bound of the run, so that vc, burden and skato and their
// omnibus line come from one read of the genotypes as in any plan.
#pragma once
#include <string>

#include "core/data/run_data.h"
#include "run/plan/plan_file.h"

// The mask is named "all", the bin bin_name (the bound as the user wrote it).
PlanFile default_plan(const RunData& data, const std::string& bin_name, float bound);
