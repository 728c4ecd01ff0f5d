/*
 * Builds compressed columns by appending: a new column opens empty at the end of the entries, and
 * each entry added moves the last offset on.
 */
#include "core/analytic/region_matrix.h"

#include <cstddef>

void region_matrix_clear(RegionMatrix& a)
{
    a.m = 0;
    a.col_start.assign(1, 0);
    a.trio.clear();
    a.residual.clear();
}

void region_matrix_add_column(RegionMatrix& a)
{
    // A default-constructed matrix has no leading offset yet.
    if (a.col_start.empty())
        a.col_start.push_back(0);
    ++a.m;
    a.col_start.push_back(static_cast<int64_t>(a.trio.size()));
}

void region_matrix_add_entry(RegionMatrix& a, int32_t trio, float residual)
{
    a.trio.push_back(trio);
    a.residual.push_back(residual);
    // Needs a column added first: straight after a clear this would overwrite the leading 0.
    a.col_start.back() = static_cast<int64_t>(a.trio.size());
}

void region_matrix_from_dense(const float* geno, int32_t n, int32_t m, RegionMatrix& a)
{
    region_matrix_clear(a);
    const std::size_t mm = static_cast<std::size_t>(m);
    for (int32_t c = 0; c < m; ++c) {
        region_matrix_add_column(a);
        for (int32_t t = 0; t < n; ++t) {
            const float g = geno[static_cast<std::size_t>(t) * mm + static_cast<std::size_t>(c)];
            // Drops -0 too, but keeps NaN.
            if (g != 0.0f)
                region_matrix_add_entry(a, t, g);
        }
    }
}
