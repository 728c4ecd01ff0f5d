/*
 * Builds the variant-to-regions index from (region, variant) pairs. Both entry points walk the
 * regions upwards and collect pairs, and from_pairs groups them by variant without sorting. That
 * keeps each variant's regions rising, which owner needs to return the first one.
 */
#include "run/counts/variant_regions.h"

#include <algorithm>
#include <string>

namespace {

// From (region, variant) pairs made region by region in rising order.
VariantRegions from_pairs(int32_t nall, const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    VariantRegions v;
    v.start.assign(static_cast<size_t>(nall) + 1, 0);
    // Counts go one place up, so the running sum turns them into starts. For 3 variants and pairs
    // (0,2), (1,0), (1,2), start becomes 0, 1, 1, 3 and region 1, 0, 1.
    for (const auto& [j, q] : pairs)
        ++v.start[static_cast<size_t>(q) + 1];
    for (size_t q = 0; q < static_cast<size_t>(nall); ++q)
        v.start[q + 1] += v.start[q];
    v.region.resize(pairs.size());
    // A moving write position per variant; start itself must stay as it is.
    std::vector<uint64_t> next(v.start.begin(), v.start.end() - 1);
    for (const auto& [j, q] : pairs)
        v.region[next[static_cast<size_t>(q)]++] = j;
    return v;
}

} // namespace

VariantRegions single_run_regions(const RunData& data, const RunConfig& cfg,
                                  const RegionPlan& plan, const std::vector<float>& freq)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const PlannedRegion& p : plan.tested) {
        const Region& g = data.regions[static_cast<size_t>(p.region)];
        for (int32_t v = g.start_gene; v <= g.end_gene; ++v) {
            const size_t q = static_cast<size_t>(v - 1);
            if (variant_selected(data, cfg, q, freq[q]))
                pairs.emplace_back(p.region, v - 1);
        }
    }
    return from_pairs(data.nall, pairs);
}

VariantRegions test_plan_regions(const PlanShared& s)
{
    const RunData& data = *s.data;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    PlanRegionCounts c;
    for (int32_t j = 0; j < data.n_regions; ++j) {
        count_plan_region(s, j, c);
        if (!c.tested)
            continue;
        const Region& g = data.regions[static_cast<size_t>(j)];
        for (int32_t v = g.start_gene; v <= g.end_gene; ++v) {
            // Stops at the first test that has enough variants and selects this one, so a region
            // enters at most once per variant.
            bool in = false;
            for (size_t t = 0; t < s.n_tests && !in; ++t)
                in = c.n_selected[t] >= s.cfg->min_variants &&
                     plan_test_selects(s, j, t, static_cast<size_t>(v - 1));
            if (in)
                pairs.emplace_back(j, v - 1);
        }
    }
    return from_pairs(data.nall, pairs);
}
