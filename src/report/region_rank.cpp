#include "report/region_rank.h"

#include <algorithm>
#include <cmath>
#include <numeric>

double smaller_p(const ResultRow& r)
{
    return std::fmin(r.p_scaled, r.p_kurtosis);
}

std::vector<size_t> rank_regions(const std::vector<ResultRow>& rows)
{
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const double pa = smaller_p(rows[a]);
        const double pb = smaller_p(rows[b]);
        if (std::isnan(pa) || std::isnan(pb))
            return !std::isnan(pa) && std::isnan(pb);
        return pa < pb;
    });
    return order;
}
