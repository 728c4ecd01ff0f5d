#include "report/region_rank.h"

#include <algorithm>
#include <cmath>
#include <utility>

RankingP ranking_p(const ResultRow& r)
{
    // The exact law where it was enumerated; the analytic tail needs no
    // resampling and holds far out; the kurtosis scale is the calibrated one
    // of the two resampling scales.
    if (r.degenerate)
        return {std::nan(""), "none"};
    if (!std::isnan(r.p_exact))
        return {r.p_exact, "p_exact"};
    // An adaptive run resampled the region as far as its p needed.
    if (!std::isnan(r.p_resampled))
        return {r.p_resampled, "p_resampled"};
    if (!std::isnan(r.p_analytic))
        return {r.p_analytic, "p_analytic"};
    if (!std::isnan(r.p_kurtosis))
        return {r.p_kurtosis, "p_kurtosis"};
    return {std::nan(""), "none"};
}

std::vector<size_t> rank_regions(const std::vector<ResultRow>& rows, size_t count)
{
    // Sorted on (key, index) pairs: the index makes every key distinct, so
    // a partial sort gives file order among ties; NA sorts after any p.
    std::vector<std::pair<double, size_t>> keys(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const double p = ranking_p(rows[k]).p;
        keys[k] = {std::isnan(p) ? HUGE_VAL : p, k};
    }
    const size_t n = std::min(count, keys.size());
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n), keys.end());
    std::vector<size_t> order(n);
    for (size_t k = 0; k < n; ++k)
        order[k] = keys[k].second;
    return order;
}
