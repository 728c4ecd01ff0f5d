/*
 * Sums expected and observed heterozygous calls per sample, one X variant at a time, then turns
 * the sums into F and a sex; init_sex_evidence must come first, as it sizes the arrays that
 * add_x_variant loops over.
 */
#include "prepare/triocheck/sex_check.h"

#include <cmath>

void init_sex_evidence(SexEvidence& e, size_t samples)
{
    e = SexEvidence{};
    e.expected.assign(samples, 0.0);
    e.het.assign(samples, 0);
    e.called.assign(samples, 0);
}

void add_x_variant(SexEvidence& e, const uint8_t* codes)
{
    const size_t n = e.expected.size();
    int64_t counted = 0, diploid = 0;
    for (size_t k = 0; k < n; ++k)
        if (codes[k] <= 2) {
            counted += codes[k];
            ++diploid;
        }
    ++e.variants;
    if (diploid == 0)
        return;
    const double p = static_cast<double>(counted) / static_cast<double>(2 * diploid);
    // Codes 0, 1, 1, 2 give p = 4/8 and h = 0.5 for each called sample.
    const double h = 2 * p * (1 - p);
    for (size_t k = 0; k < n; ++k) {
        const uint8_t c = codes[k];
        if (c == 3)
            continue;
        // Codes 4 and 5 raise expected but not het, which moves F towards 1.
        e.expected[k] += h;
        e.het[k] += c == 1;
        ++e.called[k];
    }
}

Sex inferred_sex(const SexEvidence& e, size_t k, const SexRule& rule, double& f)
{
    const double expected = e.expected[k];
    f = expected > 0 ? 1 - static_cast<double>(e.het[k]) / expected : std::nan("");
    if (!(expected >= rule.min_expected))
        return Sex::unknown;
    if (f < rule.female_below)
        return Sex::female;
    if (f > rule.male_above)
        return Sex::male;
    return Sex::unknown;
}
