#include "core/stat/region_analytic.h"

#include <span>

double region_p_analytic(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t ro, float q_obs, RegionAnalytic& scratch)
{
    if (!w.geno.empty() || w.n_selected == 0) {
        region_matrix_from_dense(w.geno.data(), n, w.n_selected, scratch.a);
    } else {
        // Carrier lists: the same entries as the dense form gives (the
        // non-zero residuals, column by column, trios rising), so every path
        // computes the same p-value.
        region_matrix_clear(scratch.a);
        for (int32_t c = 0; c < w.n_selected; ++c) {
            region_matrix_add_column(scratch.a);
            for (uint64_t e = w.col_start[static_cast<size_t>(c)];
                 e < w.col_start[static_cast<size_t>(c) + 1]; ++e)
                if (w.col_resid[e] != 0.0f)
                    region_matrix_add_entry(scratch.a, static_cast<int32_t>(w.col_trio[e]),
                                            w.col_resid[e]);
        }
    }
    const AnalyticInput in{std::span<const float>(pheno.data(), static_cast<size_t>(n)), centre,
                           ro};
    return analytic_pvalue(scratch.a, w.weight, in, q_obs, scratch.s).p;
}
