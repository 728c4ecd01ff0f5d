#include "run/plan/plan_bins.h"

#include <cstdio>

float bin_frequency(const RunData& data, size_t q)
{
    // The trios quality control kept: complete and consistent.
    const int64_t kept = int64_t{data.complete_trios[q]} - data.mend_errors[q];
    if (kept <= 0)
        return 0.0f;
    double units = static_cast<double>(kept);
    double count = static_cast<double>(data.parent_alleles[q]);
    if (data.by_family()) {
        // Parents once per family: the kept share of the families (exact
        // when every trio is kept; which families a missing trio leaves is
        // not counted).
        count = static_cast<double>(data.family_parent_alleles[q]);
        units = units * static_cast<double>(data.n_families) / static_cast<double>(data.n);
    }
    return static_cast<float>(count / (units * (data.on_x(q) ? 3.0 : 4.0)));
}

void set_plan_bins(RunData& data, const PlanFile& plan)
{
    const size_t n_variants = static_cast<size_t>(data.nall);
    data.bin_freq.assign(n_variants, 0.0f);
    data.in_bins.assign(n_variants, 0);
    for (size_t q = 0; q < n_variants; ++q) {
        const float f = bin_frequency(data, q);
        data.bin_freq[q] = f;
        bool in = false;
        for (const PlanBin& b : plan.bins)
            in = in || bin_holds(b, f, bin_copies(data, q));
        data.in_bins[q] = in;
    }
}

std::vector<std::string> empty_bin_warnings(const PlanFile& plan, int32_t n)
{
    std::vector<std::string> out;
    if (n <= 0)
        return out;
    // The least frequency of a variant the parents carry: one copy among
    // every parent of the study.
    const float least = static_cast<float>(1.0 / (4.0 * static_cast<double>(n)));
    for (const PlanBin& b : plan.bins) {
        if (b.singleton || least <= b.bound)
            continue;
        char buf[320];
        std::snprintf(buf, sizeof buf,
                      "bin %s can hold no variant of this study: one parental copy among %d "
                      "trios is a frequency of %.3g, above the bin's %.9g",
                      b.name.c_str(), n, static_cast<double>(least),
                      static_cast<double>(b.bound));
        out.emplace_back(buf);
    }
    return out;
}
