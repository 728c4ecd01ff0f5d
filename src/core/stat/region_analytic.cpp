#include "core/stat/region_analytic.h"

#include <cmath>
#include <span>

#include "core/exact/exact_tail.h"
#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/stat/region_facts.h"

void region_matrix_of(const RegionWork& w, int32_t n, RegionMatrix& a)
{
    if (!w.geno.empty() || w.n_selected == 0) {
        region_matrix_from_dense(w.geno.data(), n, w.n_selected, a);
        return;
    }
    // Carrier lists: the same entries as the dense form gives (the non-zero
    // residuals, column by column, trios rising), so every path computes the
    // same p-values.
    region_matrix_clear(a);
    for (int32_t c = 0; c < w.n_selected; ++c) {
        region_matrix_add_column(a);
        for (uint64_t e = w.col_start[static_cast<size_t>(c)];
             e < w.col_start[static_cast<size_t>(c) + 1]; ++e)
            if (w.col_resid[e] != 0.0f)
                region_matrix_add_entry(a, static_cast<int32_t>(w.col_trio[e]), w.col_resid[e]);
    }
}

double region_p_analytic(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t ro, float q_obs, RegionAnalytic& scratch)
{
    region_matrix_of(w, n, scratch.a);
    const AnalyticInput in{std::span<const float>(pheno.data(), static_cast<size_t>(n)), centre,
                           ro};
    return analytic_pvalue(scratch.a, w.weight, in, q_obs, scratch.s).p;
}

void set_region_tails(RegionFacts& f, const RegionWork& w, const RunData& data,
                      const RunConfig& cfg, float centre, float q_obs, const float* Qstat_p,
                      RegionAnalytic& scratch)
{
    if (cfg.table_path.empty()) {
        f.p_analytic = f.p_exact = std::nan("");
        f.degenerate = false;
        return;
    }
    const RegionTails t = region_tails(w, data.pheno, data.n, centre, cfg.ro, cfg.exact_max,
                                       q_obs, Qstat_p, cfg.n_perm, scratch);
    f.p_analytic = t.p_analytic;
    f.p_exact = t.p_exact;
    f.degenerate = t.degenerate;
}

bool resamples_all_equal(float q_obs, const float* q, int32_t n)
{
    if (n <= 0 || !std::isfinite(q_obs))
        return false;
    for (int32_t k = 0; k < n; ++k)
        if (!(std::fabs(q[k] - q_obs) <= 1e-5f * std::fmax(std::fabs(q[k]), std::fabs(q_obs))))
            return false;
    return true;
}

RegionTails region_tails(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t ro, int32_t exact_max, float q_obs,
                         const float* Qstat_p, int32_t n_perm, RegionAnalytic& scratch)
{
    RegionTails t;
    t.p_analytic = region_p_analytic(w, pheno, n, centre, ro, q_obs, scratch);
    exact_units(scratch.a, w.weight, std::span<const float>(pheno.data(), static_cast<size_t>(n)),
                centre, scratch.units, scratch.index);
    const ExactTail e = ro == 1 ? exact_burden(scratch.units, exact_max)
                                : exact_vc(scratch.units, exact_max);
    t.p_exact = e.p;
    t.degenerate = e.degenerate || resamples_all_equal(q_obs, Qstat_p, n_perm);
    return t;
}
