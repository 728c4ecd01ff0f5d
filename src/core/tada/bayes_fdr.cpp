/*
 * Ranks the genes by factor, then walks down that ranking once, turning each factor into a
 * posterior and a running mean of the non-risk probabilities. Results are written back under the
 * gene's input index.
 */
#include "core/tada/bayes_fdr.h"

#include <algorithm>
#include <cmath>
#include <numeric>

BayesFdr bayes_fdr(const std::vector<double>& log_bf, double pi0)
{
    BayesFdr r;
    const size_t n = log_bf.size();
    r.order.resize(n);
    std::iota(r.order.begin(), r.order.end(), size_t{0});
    // The comparison needs factors free of NaN to be a valid ordering.
    std::stable_sort(r.order.begin(), r.order.end(),
                     [&](size_t a, size_t b) { return log_bf[a] > log_bf[b]; });
    r.ppa.resize(n);
    r.qvalue.resize(n);
    // 1 - PPA = 1 / (1 + exp(t)), t = log(pi BF / (1 - pi)): no cancellation
    // near PPA = 1, where the q-values of the top genes are made.
    const double log_odds = std::log1p(-pi0) - std::log(pi0);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t g = r.order[i];
        const double t = log_odds + log_bf[g];
        // The exponent is never positive, so e stays within 0 to 1 and a huge factor cannot
        // overflow.
        const double e = std::exp(-std::fabs(t));
        const double not_risk = t > 0 ? e / (1 + e) : 1 / (1 + e);
        r.ppa[g] = t > 0 ? 1 / (1 + e) : e / (1 + e);
        sum += not_risk;
        // With pi0 = 0.5 and factors 9 and 4, not_risk is 0.1 and 0.2, giving q-values 0.1 and
        // 0.15.
        r.qvalue[g] = sum / static_cast<double>(i + 1);
    }
    return r;
}
