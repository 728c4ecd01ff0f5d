/*
 * Mixes the two statistics and their resamples at each rho, scales every mix by moments that
 * include the observed value, and calibrates the smallest observed p on the same resamples. skato
 * works rho by rho and can take the reference route; skato_fast takes all calibration moments in
 * one pass and adds what the best rho's result line needs. Both lay the mixes in s.q, one run of
 * n_perm after another, and the tests point into it until the final p is taken.
 */
#include "core/omnibus/skato.h"

#include <cmath>
#include <limits>

#include "core/omnibus/minp.h"
#include "core/stat/moments.h"

SkatoResult skato(float q_vc, float q_burden, const float* vc_p, const float* burden_p,
                  int32_t n_perm, SkatoScratch& s, bool reference)
{
    const size_t n = n_perm > 0 ? static_cast<size_t>(n_perm) : 0;
    const size_t n_rho = skato_rho.size();
    // Sized once before the loop: tests keeps pointers into s.q, which a later growth would leave
    // dangling.
    s.q.resize(n * n_rho);
    if (reference)
        s.p.resize(n * n_rho);
    std::array<double, skato_rho.size()> p_obs{};
    std::array<ScaledTest, skato_rho.size()> tests{};
    SkatoResult r;
    // NaN stands for no p yet, so the first usable p is taken and later ones must be strictly
    // smaller. If every p is NaN, min_p stays NaN and best_rho 0.
    r.min_p = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = 0; i < n_rho; ++i) {
        const float rho = skato_rho[i];
        float* q = s.q.data() + i * n;
        for (size_t k = 0; k < n; ++k)
            q[k] = skato_mix(vc_p[k], burden_p[k], rho);
        const float q_rho = skato_mix(q_vc, q_burden, rho);
        const Moments m = calibration_moments(q_rho, q, n_perm, s.with_obs);
        p_obs[i] = test_pvalue(result_columns(q_rho, m));
        tests[i] = {q, m, p_obs[i]};
        if (reference)
            resampled_pvalues(q, n_perm, m, s.p.data() + i * n);
        if (!std::isnan(p_obs[i]) && (std::isnan(r.min_p) || p_obs[i] < r.min_p)) {
            r.min_p = p_obs[i];
            r.best_rho = rho;
        }
    }
    r.p = reference ? p_minp(p_obs, s.p.data(), n_perm)
                    : p_minp_scaled(tests, n_perm, s.order, s.hit);
    return r;
}

SkatoResult skato_fast(float q_vc, float q_burden, const float* vc_p, const float* burden_p,
                       int32_t n_perm, SkatoScratch& s, SkatoBest& best)
{
    const size_t n = n_perm > 0 ? static_cast<size_t>(n_perm) : 0;
    constexpr size_t n_rho = skato_rho.size();
    s.q.resize(n * n_rho);
    std::array<const float*, n_rho> series{};
    std::array<float, n_rho> q_rho{};
    for (size_t i = 0; i < n_rho; ++i) {
        const float rho = skato_rho[i];
        float* q = s.q.data() + i * n;
        for (size_t k = 0; k < n; ++k)
            q[k] = skato_mix(vc_p[k], burden_p[k], rho);
        series[i] = q;
        q_rho[i] = skato_mix(q_vc, q_burden, rho);
    }
    std::array<SeriesMoments, n_rho> mo{};
    // The calibration scales of every rho side by side, the mixes formed
    // again on the way; the plain moments and the count only for the best
    // one, after.
    static_assert(n_rho == 8, "one lane per rho");
    std::array<Moments, n_rho> cal{};
    // Works from vc_p and burden_p, not s.q; the stored mixes are still needed for the count and
    // for p_minp_scaled.
    mixed_moments_with_obs(vc_p, burden_p, n_perm, skato_rho.data(), q_rho.data(), cal.data());
    for (size_t i = 0; i < n_rho; ++i)
        mo[i].with_obs = cal[i];
    std::array<ScaledTest, n_rho> tests{};
    SkatoResult r;
    r.min_p = std::numeric_limits<double>::quiet_NaN();
    best.best_index = 0;
    for (size_t i = 0; i < n_rho; ++i) {
        const double p_obs = test_pvalue(result_columns(q_rho[i], mo[i].with_obs));
        tests[i] = {series[i], mo[i].with_obs, p_obs};
        if (!std::isnan(p_obs) && (std::isnan(r.min_p) || p_obs < r.min_p)) {
            r.min_p = p_obs;
            r.best_rho = skato_rho[i];
            best.best_index = i;
        }
    }
    // With every p NaN, best_index is still 0, so these are the moments at rho 0.
    best.moments = mo[best.best_index];
    best.moments.plain = compute_moments(series[best.best_index], n_perm);
    best.moments.at_least = 0;
    const float q_best = q_rho[best.best_index];
    // Ties count: resamples 3, 5 and 7 against an observed 5 give 2.
    for (size_t k = 0; k < n; ++k)
        best.moments.at_least += series[best.best_index][k] >= q_best;
    r.p = p_minp_scaled(tests, n_perm, s.order, s.hit);
    return r;
}
