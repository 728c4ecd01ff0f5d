// The parental allele frequency of every variant, with the same bits as the
// per-region count of assemble_region: (single-precision sum of the
// parental codes in trio order + 1) / (4n + 1).
#pragma once
#include <vector>

#include "core/data/run_data.h"

// Preconditions: data.parent_alleles filled by quality control. While 4n
// stays below 2^24 every partial sum of the count is exact in single
// precision, so the frequency follows from the integer count alone;
// otherwise the genotypes are summed in trio order as the region does.
std::vector<float> parental_frequencies(const RunData& data);

// Whether parental_frequencies needs the genotypes (see above).
bool parental_frequencies_need_genotypes(int32_t n);
