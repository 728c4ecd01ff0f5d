// The order in which regions are reported: by the smaller of their two
// chi-square p-values.
#pragma once
#include <cstddef>
#include <vector>

#include "report/result_table.h"

// The smaller of p_scaled and p_kurtosis; NaN only when both are NA.
double smaller_p(const ResultRow& r);

// The first `count` row indices (all when fewer), smallest p first; regions
// with neither p-value last; ties in file order.
std::vector<size_t> rank_regions(const std::vector<ResultRow>& rows, size_t count);
