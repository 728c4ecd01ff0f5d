/*
 * Estimates the work of each region and cuts the region list into pieces in one pass. cut_work
 * sums region_cost over all regions, then takes a target from the cost still remaining, so the
 * target never grows on the way. Light regions gather in one open piece; a region above the target
 * or the draw limit is split into blocks when it has more than one batch of resamples. The open
 * piece is flushed before blocks are added, which keeps the items in stream order.
 */
#include "run/schedule/work_items.h"

#include <algorithm>

#include "core/stat/resample_fast.h"

namespace {

uint64_t resample_cost(int32_t n, int32_t stat_choice, int32_t m)
{
    // Per trio: the lanes' sums over the variants (one term for the burden
    // statistic), and drawing and laying out the sign, which costs about as
    // much as 16 terms (measured on AVX2).
    const uint64_t per_trio = (stat_choice == 0 ? static_cast<uint64_t>(m) : 1) + 16;
    return static_cast<uint64_t>(n) * per_trio;
}

} // namespace

uint64_t region_cost(int32_t n, int32_t n_perm, int32_t stat_choice, int32_t m)
{
    const uint64_t prep = 4 * static_cast<uint64_t>(n) * (static_cast<uint64_t>(m) + 1);
    // The 1 keeps the cost above zero without trios or resamples. For n = 100, m = 4, n_perm =
    // 1000 and stat_choice 0: 2000 + 1000 * 2000 + 1 = 2002001.
    return prep + static_cast<uint64_t>(n_perm) * resample_cost(n, stat_choice, m) + 1;
}

WorkList cut_work(std::span<const PlannedRegion> regions, const CutSettings& s)
{
    WorkList out;
    const int32_t count = static_cast<int32_t>(regions.size());
    std::vector<uint64_t> cost(regions.size());
    for (size_t r = 0; r < regions.size(); ++r) {
        cost[r] = region_cost(s.n, s.n_perm, s.ro, regions[r].n_selected);
        out.total_cost += cost[r];
    }
    const uint64_t units = static_cast<uint64_t>(s.signs < 0 ? s.n : s.signs);
    const uint64_t draws_per_region = units * static_cast<uint64_t>(s.n_perm);
    const uint64_t threads = static_cast<uint64_t>(std::max(1, s.threads));
    uint64_t remaining = out.total_cost;
    WorkItem open;
    auto close_open = [&]() {
        if (open.last > open.first)
            out.items.push_back(open);
        open = WorkItem{};
    };
    for (int32_t r = 0; r < count; ++r) {
        const PlannedRegion& g = regions[static_cast<size_t>(r)];
        const uint64_t c = cost[static_cast<size_t>(r)];
        const uint64_t spread = static_cast<uint64_t>(std::max(1, s.spread));
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. With 1200 remaining, spread 2 and 4 threads, the unclamped target is 150.
        const uint64_t target = std::clamp(remaining / (spread * threads), s.min_cost,
                                           std::max(s.min_cost, s.max_cost));
        const bool heavy = c > target || draws_per_region > s.max_draws;
        if (heavy && s.n_perm > resample_lanes) {
            close_open();
            // Resamples per block: what the target allows, whole batches.
            const uint64_t per = std::max<uint64_t>(1, resample_cost(s.n, s.ro, g.n_selected));
            uint64_t k = std::max<uint64_t>(1, target / per);
            if (units > 0)
                k = std::min(k, s.max_draws / units);
            // Rounds down to whole batches; with 8 lanes, 21 becomes 16. The max restores one
            // batch when the draw limit left k below that, even at 0.
            k = std::max<uint64_t>(resample_lanes, k - k % resample_lanes);
            // 64 bits let k0 step past an n_perm near the int32_t maximum without overflow.
            const int64_t block = static_cast<int64_t>(std::min<uint64_t>(k, uint64_t{1} << 31));
            const int32_t id = static_cast<int32_t>(out.split_parts.size());
            // The products are shared; count them once, with the first block.
            const uint64_t prep = c - static_cast<uint64_t>(s.n_perm) * per;
            int32_t parts = 0;
            for (int64_t k0 = 0; k0 < s.n_perm; k0 += block) {
                const int64_t k1 = std::min<int64_t>(s.n_perm, k0 + block);
                const uint64_t resamples = static_cast<uint64_t>(k1 - k0);
                WorkItem b;
                b.first = r;
                b.last = r + 1;
                b.split = id;
                b.k_begin = static_cast<int32_t>(k0);
                b.k_end = static_cast<int32_t>(k1);
                b.first_draw = g.first_draw + static_cast<uint64_t>(k0) * units;
                b.draws = resamples * units;
                b.cost = resamples * per + (k0 == 0 ? prep : 0);
                out.items.push_back(b);
                ++parts;
            }
            out.split_parts.push_back(parts);
        } else {
            // An empty piece takes its first region whatever the size, so a heavy region that
            // cannot be split still gets a piece.
            if (open.last > open.first &&
                (open.cost + c > target || open.draws + draws_per_region > s.max_draws))
                close_open();
            if (open.last == open.first) {
                open.first = open.last = r;
                open.first_draw = g.first_draw;
            }
            open.last = r + 1;
            open.k_end = s.n_perm;
            open.draws += draws_per_region;
            open.cost += c;
        }
        remaining -= c;
    }
    close_open();
    return out;
}
