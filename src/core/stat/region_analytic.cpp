#include "core/stat/region_analytic.h"

#include <span>

double region_p_analytic(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t stat_choice, float q_obs, RegionAnalytic& scratch)
{
    if (w.sign_unit && w.n_selected > 0) {
        const size_t units = static_cast<size_t>(w.n_signs);
        scratch.unit_sum.assign(units, 0.0);
        scratch.listed.assign(units, 0);
        scratch.ones.assign(units, 1.0f);
        scratch.products.clear();
        region_matrix_clear(scratch.a);
        for (int32_t c = 0; c < w.n_selected; ++c) {
            region_matrix_add_column(scratch.a);
            scratch.touched.clear();
            auto add = [&](uint32_t t, float g) {
                if (g == 0.0f)
                    return;
                // As the trio matrix: an entry for every unit with a non-zero
                // residual in the column, in the order of its first trio.
                const float r = pheno[t] - centre;
                const uint32_t u = w.sign_unit[t];
                if (!scratch.listed[u]) {
                    scratch.listed[u] = 1;
                    scratch.touched.push_back(u);
                }
                scratch.unit_sum[u] += static_cast<double>(r) * static_cast<double>(g);
            };
            if (!w.geno.empty()) {
                const size_t m = static_cast<size_t>(w.n_selected);
                for (size_t t = 0; t < static_cast<size_t>(n); ++t)
                    add(static_cast<uint32_t>(t), w.geno[t * m + static_cast<size_t>(c)]);
            } else {
                for (uint64_t e = w.col_start[static_cast<size_t>(c)];
                     e < w.col_start[static_cast<size_t>(c) + 1]; ++e)
                    add(w.col_trio[e], w.col_resid[e]);
            }
            for (uint32_t u : scratch.touched) {
                region_matrix_add_entry(scratch.a, static_cast<int32_t>(u), 1.0f);
                scratch.products.push_back(scratch.unit_sum[u]);
                scratch.unit_sum[u] = 0.0;
                scratch.listed[u] = 0;
            }
        }
        AnalyticInput in{std::span<const float>(scratch.ones), 0.0f, stat_choice};
        in.products = scratch.products;
        return analytic_pvalue(scratch.a, w.weight, in, q_obs, scratch.s).p;
    }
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
                           stat_choice};
    return analytic_pvalue(scratch.a, w.weight, in, q_obs, scratch.s).p;
}
