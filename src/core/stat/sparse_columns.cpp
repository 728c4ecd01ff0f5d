/*
 * Splits the variance-component statistic into two steps, signed sums per column and then a
 * weighted fold over chosen columns. The sums carry no weight, so one set of them can serve
 * several folds. The plain forms spell out the arithmetic, while the other functions forward to
 * the kernel table at the current level.
 */
#include "core/stat/sparse_columns.h"

#include "core/stat/flip_by_bit.h"
#include "core/stat/sparse_kernels.h"
#include "core/stat/sparse_stat.h"

void vc_column_sums_lanes_plain(const float* a, const uint32_t* slot,
                                 const uint64_t* col_start, int32_t m, const uint32_t* lw,
                                 float* sums)
{
    for (int32_t c = 0; c < m; ++c)
        for (int32_t l = 0; l < sparse_lanes; ++l) {
            // Starts afresh for each column and lane; an empty column stores 0. Column 2, lane 5
            // lands in sums[2 x 32 + 5] = sums[69].
            float s = 0.0f;
            for (uint64_t e = col_start[c]; e < col_start[c + 1]; ++e)
                s = flip_by_bit(a[e], lw[slot[e]], l) + s;
            sums[static_cast<size_t>(c) * sparse_lanes + static_cast<size_t>(l)] = s;
        }
}

void vc_column_sums_lanes(const float* a, const uint32_t* slot, const uint64_t* col_start,
                          int32_t m, const uint32_t* lw, float* sums)
{
    sparse_kernels_at(simd_level()).column_sums(a, slot, col_start, m, lw, sums);
}

void vc_fold_columns_plain(const float* sums, const int32_t* cols, int32_t count,
                           const float* weight, float* out)
{
    // Totals gather locally from zero, so count = 0 writes 32 zeros.
    float q[sparse_lanes] = {};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = cols[i];
        const float ww = weight[c] * weight[c];
        // Indexed by the column number c, not by i, because sums holds the unchosen columns too.
        const float* s = sums + static_cast<size_t>(c) * sparse_lanes;
        for (int32_t l = 0; l < sparse_lanes; ++l)
            q[l] = (ww * s[l]) * s[l] + q[l];
    }
    for (int32_t l = 0; l < sparse_lanes; ++l)
        out[l] = q[l];
}

void vc_fold_columns(const float* sums, const int32_t* cols, int32_t count, const float* weight,
                     float* out)
{
    sparse_kernels_at(simd_level()).fold(sums, cols, count, weight, out);
}

void burden_lanes_shared(const float* b, const uint32_t* slot, size_t count, const uint32_t* lw,
                         float* out)
{
    sparse_kernels_at(simd_level()).burden_shared(b, slot, count, lw, out);
}
