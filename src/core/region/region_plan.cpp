/*
 * Selects variants region by region and gives each region with enough of them the next block of
 * the random stream. The frequencies come first, since the filter reads them, and a running offset
 * then ties each tested region to those before it. A failure returns midway, with the regions
 * planned so far left in the plan and the total not updated.
 */
#include "core/region/region_plan.h"

#include <limits>

#include "core/region/assemble.h"
#include "core/region/parent_freq.h"

bool plan_regions(const RunData& data, const RunConfig& cfg, RegionPlan& plan, Error& err)
{
    // The driver's frequencies when it has set them, else counted here.
    std::vector<float> counted;
    if (data.parent_freq.size() != static_cast<size_t>(data.nall))
        counted = parental_frequencies(data);
    const std::vector<float>& pf = counted.empty() ? data.parent_freq : counted;
    plan.tested.clear();
    plan.n_selected.assign(static_cast<size_t>(data.n_regions), 0);
    // One sign per trio, or per family when the run flips families.
    plan.draws_per_region =
        static_cast<uint64_t>(data.sign_units()) * static_cast<uint64_t>(cfg.n_perm);
    // With 100 sign units and 1000 resamples, tested regions start at 0, 100000, 200000; a skipped
    // region between them moves nothing.
    uint64_t offset = 0;
    for (int32_t j = 0; j < data.n_regions; ++j) {
        const Region& g = data.regions[static_cast<size_t>(j)];
        int32_t selected = 0;
        for (int64_t v = g.start_gene; v <= g.end_gene; ++v) {
            const size_t q = static_cast<size_t>(v - 1);
            selected += variant_selected(data, cfg, q, pf[q]);
        }
        plan.n_selected[static_cast<size_t>(j)] = selected;
        if (selected < cfg.min_variants)
            continue;
        // Compared by subtraction before adding, because the unsigned sum would wrap silently.
        if (offset > std::numeric_limits<uint64_t>::max() - plan.draws_per_region) {
            set_error(err, "", 0, "the regions need more than 2^64 random draws in all");
            return false;
        }
        plan.tested.push_back({j, selected, offset});
        offset += plan.draws_per_region;
    }
    plan.total_draws = offset;
    return true;
}
