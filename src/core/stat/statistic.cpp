/*
 * Computes the region score straight from the matrix with scalar running sums, whose order of
 * operations defines the exact result.
 */
#include "core/stat/statistic.h"

#include <cstddef>

float get_kelvo_stat_fast(const float* G, const float* pheno, const float* weight, int32_t n,
                          int32_t m, float centre, int32_t ro)
{
    const size_t sm = static_cast<size_t>(m);
    // Each column is squared separately, so opposite effects add up: unit weights with column sums
    // 3 and -3 give 18.
    if (ro == 0) {
        float q = 0.0f;
        for (int32_t c = 0; c < m; ++c) {
            float s = 0.0f;
            for (int32_t t = 0; t < n; ++t)
                s = (pheno[t] - centre) * G[static_cast<size_t>(t) * sm + static_cast<size_t>(c)] + s;
            q = ((weight[c] * weight[c]) * s) * s + q;
        }
        return q;
    }
    // Squaring comes after all columns are combined, so the same sums 3 and -3 cancel to 0.
    if (ro == 1) {
        float b = 0.0f;
        for (int32_t t = 0; t < n; ++t) {
            const float* row = G + static_cast<size_t>(t) * sm;
            float tsum = 0.0f;
            for (int32_t c = 0; c < m; ++c)
                tsum = row[c] * weight[c] + tsum;
            b = (pheno[t] - centre) * tsum + b;
        }
        return b * b;
    }
    return centre;
}
