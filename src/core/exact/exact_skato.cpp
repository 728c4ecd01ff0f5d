#include "core/exact/exact_skato.h"

#include <algorithm>
#include <cmath>


ExactSkato exact_skato(const ExactUnits& u, int32_t max_units, std::span<const float> rho_grid,
                       ExactSkatoScratch& s)
{
    ExactSkato r;
    if (!u.finite || u.k > std::min(max_units, exact_skato_limit))
        return r;
    const ExactTail vc = exact_vc(u, max_units);
    const ExactTail burden = exact_burden(u, max_units);
    if (vc.degenerate && burden.degenerate) {
        r.tail.degenerate = true;
        return r;
    }
    exact_pattern_values(u, s.vc, s.burden);
    const size_t patterns = s.vc.size();
    s.min_p.assign(patterns, 2.0);
    s.mix.resize(patterns);
    double obs_min = 2.0;
    for (float rho_f : rho_grid) {
        const double rho = static_cast<double>(rho_f);
        for (size_t i = 0; i < patterns; ++i)
            s.mix[i] = (1.0 - rho) * s.vc[i] + rho * s.burden[i];
        s.sorted = s.mix;
        std::sort(s.sorted.begin(), s.sorted.end());
        for (size_t i = 0; i < patterns; ++i) {
            const double x = s.mix[i];
            const auto at = std::lower_bound(s.sorted.begin(), s.sorted.end(), x - exact_tie * x);
            // A count over a power of two: exact, so equal p-values compare equal.
            const double p =
                static_cast<double>(s.sorted.end() - at) / static_cast<double>(patterns);
            s.min_p[i] = std::min(s.min_p[i], p);
        }
        if (s.min_p[0] < obs_min) {
            obs_min = s.min_p[0];
            r.best_rho = rho_f;
        }
    }
    uint64_t at_most = 0;
    for (double p : s.min_p)
        at_most += p <= obs_min;
    r.tail.p = static_cast<double>(at_most) / static_cast<double>(patterns);
    return r;
}
