// Whether every centred phenotype of a run is 0: every offspring has the
// same phenotype and it is not the value that centres at 0.05 (1, or a
// sum equal to the trio count). Then every statistic of the run is 0;
// both programs warn.
#pragma once
#include <vector>

// True when there is a trio and pheno[t] - pheno_centre(pheno) is 0 for
// every trio t (the single-precision difference the statistic uses).
bool all_centred_zero(const std::vector<float>& pheno);
