// A region's selected residuals as the analytic p-value reads them: per
// selected variant (column), its carriers as (trio index, residual) pairs,
// the trios with a non-zero residual only. Kept apart from the dense work
// matrix so that a sparse region assembly feeds it directly.
#pragma once
#include <cstdint>
#include <vector>

struct RegionMatrix {
    int32_t m = 0;                    // selected variants
    std::vector<int64_t> col_start;   // m + 1 offsets into trio and residual
    std::vector<int32_t> trio;        // 0-based trio index
    std::vector<float> residual;
};

// Starts an empty matrix (keeps the vectors' capacity).
void region_matrix_clear(RegionMatrix& a);
// Adds a column, then its entries, in any trio order.
void region_matrix_add_column(RegionMatrix& a);
void region_matrix_add_entry(RegionMatrix& a, int32_t trio, float residual);

// From the dense trio-major n x m residual matrix of a region.
void region_matrix_from_dense(const float* geno, int32_t n, int32_t m, RegionMatrix& a);
