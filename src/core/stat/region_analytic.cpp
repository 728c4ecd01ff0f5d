/*
 * Computes the analytic and exact tail probabilities of a region's statistics.
 * region_analytic_input first puts the region into scratch.a as a column matrix, over sign units
 * or over trios, and returns the phenotypes, centre and products that go with it. exact_units then
 * derives scratch.units from these, which both the exact tails and the variance component's
 * saddlepoint read, so that order must hold. The scratch is overwritten by each region and cannot
 * be shared by concurrent calls.
 */
#include "core/stat/region_analytic.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/data/run_config.h"
#include "core/data/run_data.h"
#include "core/exact/exact_tail.h"
#include "core/stat/region_facts.h"
#include "core/vctail/vc_saddlepoint.h"

// Builds one of three forms: summed over sign units, from the dense matrix, or from carrier lists.
// The returned input holds spans, over scratch.ones or over pheno, so those must stay alive and
// unchanged until it has been used.
AnalyticInput region_analytic_input(const RegionWork& w, const std::vector<float>& pheno,
                                    int32_t n, float centre, int32_t stat_choice, RegionAnalytic& scratch)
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
            // The listed flag, not a non-zero sum, tells whether a unit has been met: terms 0.5
            // and -0.5 cancel, yet the unit keeps its entry with product 0.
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
                // The product of two floats is exact in double, so rounding comes from the
                // additions alone.
                scratch.unit_sum[u] += static_cast<double>(r) * static_cast<double>(g);
            };
            if (!w.geno.empty()) {
                const size_t m = static_cast<size_t>(w.n_selected);
                // Rows are trios: with m = 3, trio 2 and column 1 are at index 7.
                for (size_t t = 0; t < static_cast<size_t>(n); ++t)
                    add(static_cast<uint32_t>(t), w.geno[t * m + static_cast<size_t>(c)]);
            } else {
                for (uint64_t e = w.col_start[static_cast<size_t>(c)];
                     e < w.col_start[static_cast<size_t>(c) + 1]; ++e)
                    add(w.col_trio[e], w.col_resid[e]);
            }
            // Entries and products are pushed in step, so the i-th product belongs to the i-th
            // entry of the matrix. Resetting just the touched units leaves the arrays clear for
            // the next column without a sweep over all units.
            for (uint32_t u : scratch.touched) {
                region_matrix_add_entry(scratch.a, static_cast<int32_t>(u), 1.0f);
                scratch.products.push_back(scratch.unit_sum[u]);
                scratch.unit_sum[u] = 0.0;
                scratch.listed[u] = 0;
            }
        }
        // Phenotypes of 1 with centre 0 give a unit residual of 1; the real residuals are already
        // inside the products.
        AnalyticInput in{std::span<const float>(scratch.ones), 0.0f, stat_choice};
        in.products = scratch.products;
        return in;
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
    return AnalyticInput{std::span<const float>(pheno.data(), static_cast<size_t>(n)), centre,
                         stat_choice};
}

namespace {

// p_analytic once the region is in scratch.a and, for the variance
// component, its units in scratch.units: the block saddlepoint
// (core/vctail), or the chi-square form where that has no value.
double p_analytic_of(const RegionWork& w, const AnalyticInput& in, int32_t stat_choice,
                     float q_obs, RegionAnalytic& scratch)
{
    // stat_choice is tested first because region_p_analytic fills scratch.units just for choice 0;
    // for another choice they may still describe an earlier region.
    if (stat_choice == 0 && w.n_selected > 0 && scratch.units.k > 0 && std::isfinite(q_obs)) {
        vc_law(scratch.units, VcLawSettings{}, scratch.law, scratch.law_scratch);
        const double p = vc_saddlepoint_tail(scratch.law, static_cast<double>(q_obs));
        if (std::isfinite(p) && !vc_tail_guarded(scratch.law))
            return p;
        if (std::isfinite(p)) {
            // Variants cut apart that share units: the tail can come out
            // too thin there, so never below the three-cumulant form.
            const double wide = analytic_pvalue(scratch.a, w.weight, in, q_obs, scratch.s).p;
            // With p 0.01 and a wide value of 0.03 the result is 0.03; if the wide value is not
            // finite, p stands.
            return std::isfinite(wide) ? std::max(p, wide) : p;
        }
    }
    // Reached for other statistics, for no units, for a q_obs that is not finite, or when the
    // saddlepoint gave no finite value.
    return analytic_pvalue(scratch.a, w.weight, in, q_obs, scratch.s).p;
}

} // namespace

double region_p_analytic(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t stat_choice, float q_obs, RegionAnalytic& scratch)
{
    const AnalyticInput in = region_analytic_input(w, pheno, n, centre, stat_choice, scratch);
    // The units cost work that the burden's analytic form does not use, so they are built for the
    // variance component alone.
    if (stat_choice == 0)
        exact_units(scratch.a, w.weight, in.pheno, in.centre, in.products, scratch.units,
                    scratch.index);
    return p_analytic_of(w, in, stat_choice, q_obs, scratch);
}

RegionTails region_tails(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t stat_choice, int32_t exact_max, float q_obs,
                         const float* Qstat_p, int32_t n_perm, RegionAnalytic& scratch)
{
    RegionTails t;
    const AnalyticInput in = region_analytic_input(w, pheno, n, centre, stat_choice, scratch);
    // Built for either statistic here, since both exact tails need the units; it must come before
    // p_analytic_of, which reads them.
    exact_units(scratch.a, w.weight, in.pheno, in.centre, in.products, scratch.units,
                scratch.index);
    t.p_analytic = p_analytic_of(w, in, stat_choice, q_obs, scratch);
    const ExactTail e = stat_choice == 1 ? exact_burden(scratch.units, exact_max)
                                : exact_vc(scratch.units, exact_max);
    t.p_exact = e.p;
    // Either sign is enough: the enumeration's own verdict, or resamples that all match the
    // observed value.
    t.degenerate = e.degenerate || resamples_all_equal(q_obs, Qstat_p, n_perm);
    return t;
}

RegionExact region_exact(const RegionWork& w, const std::vector<float>& pheno, int32_t n,
                         float centre, int32_t exact_max, bool vc, bool burden, bool skato,
                         std::span<const float> rho, RegionAnalytic& scratch)
{
    RegionExact r;
    // The 0 for stat_choice does not tie the units to one statistic: exact_units receives the
    // phenotypes, centre and products, not the choice, so one set serves all three tests.
    const AnalyticInput in = region_analytic_input(w, pheno, n, centre, 0, scratch);
    exact_units(scratch.a, w.weight, in.pheno, in.centre, in.products, scratch.units,
                scratch.index);
    if (vc)
        r.vc = exact_vc(scratch.units, exact_max);
    if (burden)
        r.burden = exact_burden(scratch.units, exact_max);
    if (skato)
        r.skato = exact_skato(scratch.units, exact_max, rho, scratch.skato);
    return r;
}

// Sets three fields of f and leaves the rest alone, so it can run after region_facts has filled
// the others.
void set_region_tails(RegionFacts& f, const RegionWork& w, const RunData& data,
                      const RunConfig& cfg, float centre, float q_obs, const float* Qstat_p,
                      RegionAnalytic& scratch)
{
    // Returns before any matrix is built, so a run without a table pays nothing for the tails.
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
    // The negated <= makes a NaN resample fail the test and return false. For q_obs 2 the
    // tolerance is about 0.00002, so 2.00001 passes and 2.001 does not; two zeros pass as 0 <= 0.
    for (int32_t k = 0; k < n; ++k)
        if (!(std::fabs(q[k] - q_obs) <= 1e-5f * std::fmax(std::fabs(q[k]), std::fabs(q_obs))))
            return false;
    return true;
}
