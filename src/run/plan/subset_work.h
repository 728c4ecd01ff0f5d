// One test's selection out of a region assembled once for all its tests.
#pragma once
#include <cstdint>
#include <vector>

#include "core/region/assemble.h"

// out = the columns cols (rising indices into all's selected variants) of
// all, with their frequencies, weights, carrier lists and, when all holds
// them, dense residuals (n trios). The same floats as assembling the region
// with only those variants selected.
void subset_work(const RegionWork& all, const std::vector<int32_t>& cols, int32_t n,
                 RegionWork& out);
