/*
 * Divides the regions among shards by estimated work and finds the genotype columns each shard
 * needs. shard_range lists the candidate regions with prefix sums of their candidate variants, and
 * part_cut turns those sums into boundaries. Shard k ends at the same cut where shard k + 1
 * begins, so the parts neither overlap nor leave a gap. After planning, shard_regions picks the
 * planned regions inside the range.
 */
#include "run/shard/partition.h"

#include <algorithm>

#include "core/region/parent_freq.h"

size_t part_cut(std::span<const uint64_t> prefix, int32_t n_parts, int32_t k)
{
    using wide = unsigned __int128;   // total * n_parts needs up to 95 bits
    const size_t items = prefix.size() - 1;
    if (k <= 0)
        return 0;
    if (k >= n_parts)
        return items;
    const wide parts = static_cast<wide>(n_parts);
    const wide target = static_cast<wide>(prefix.back()) * static_cast<wide>(k);
    // First i with prefix[i] / total >= k / n_parts.
    const auto at = std::partition_point(prefix.begin(), prefix.end(), [&](uint64_t s) {
        return static_cast<wide>(s) * parts < target;
    });
    // Some entry reaches the target, since k < n_parts and the total is positive, so i is a valid
    // index.
    size_t i = static_cast<size_t>(at - prefix.begin());
    if (i > 0) {
        const wide above = static_cast<wide>(prefix[i]) * parts - target;
        const wide below = target - static_cast<wide>(prefix[i - 1]) * parts;
        // A tie keeps i. With prefix {0, 3, 10}, two parts and k = 1, the target is 10 and the
        // scaled sums are 0, 6, 20: i = 2 is 10 above, i = 1 only 4 below, so the cut is 1.
        if (below < above)
            --i;
    }
    return i;
}

ShardRange shard_range(const RunData& data, const RunConfig& cfg, const ShardSpec& s)
{
    const size_t n_variants = static_cast<size_t>(data.nall);
    // Candidates among the first q variants, so that a region's count does
    // not cost its length (regions may overlap without limit).
    std::vector<int32_t> below(n_variants + 1, 0);
    for (size_t q = 0; q < n_variants; ++q)
        below[q + 1] = below[q] + (data.pass[q] > 0.0f && data.weight_ns[q] > 0.0f);

    std::vector<int32_t> candidates;   // region indices
    std::vector<uint64_t> prefix{0};   // prefix sums of candidate variants
    for (int32_t j = 0; j < data.n_regions; ++j) {
        const Region& g = data.regions[static_cast<size_t>(j)];
        // The bounds are 1-based and inclusive, so the count is the difference of the sums at
        // end_gene and start_gene - 1.
        const int32_t c = g.end_gene >= g.start_gene
                              ? below[static_cast<size_t>(g.end_gene)] -
                                    below[static_cast<size_t>(g.start_gene - 1)]
                              : 0;
        if (c < cfg.min_variants)
            continue;
        candidates.push_back(j);
        prefix.push_back(prefix.back() + static_cast<uint64_t>(c));
    }
    // n_perm * n is the same for every region: it scales the work, not the cut.
    if (prefix.back() == 0 || cfg.n_perm == 0 || data.n == 0)
        for (size_t i = 0; i < prefix.size(); ++i)
            prefix[i] = i;

    ShardRange r;
    const size_t lo = candidates.empty() ? 0 : part_cut(prefix, s.n, s.k - 1);
    const size_t hi = candidates.empty() ? 0 : part_cut(prefix, s.n, s.k);
    auto region_at = [&](size_t i) {
        // A cut past the last candidate maps to the end of the file; without candidates every
        // shard gets an empty range there.
        return i < candidates.size() ? candidates[i] : data.n_regions;
    };
    r.region_lo = region_at(lo);
    r.region_hi = region_at(hi);

    if (parental_frequencies_need_genotypes(data.n)) {
        r.col_lo = 0;
        r.col_hi = data.nall;
        return r;
    }
    // One span covers the columns of all this shard's candidates, including any gaps between them;
    // with none it stays [0, 0).
    bool any = false;
    for (size_t i = lo; i < hi; ++i) {
        const Region& g = data.regions[static_cast<size_t>(candidates[i])];
        if (g.end_gene < g.start_gene)
            continue;   // reads no column
        r.col_lo = any ? std::min(r.col_lo, g.start_gene - 1) : g.start_gene - 1;
        r.col_hi = any ? std::max(r.col_hi, g.end_gene) : g.end_gene;
        any = true;
    }
    return r;
}

// Both binary searches need plan.tested sorted by region index.
std::span<const PlannedRegion> shard_regions(const RegionPlan& plan, const ShardRange& r)
{
    auto by_region = [](const PlannedRegion& p, int32_t j) { return p.region < j; };
    const auto b = std::lower_bound(plan.tested.begin(), plan.tested.end(), r.region_lo, by_region);
    const auto e = std::lower_bound(b, plan.tested.end(), r.region_hi, by_region);
    return {b, e};
}
