/*
 * Computes mean, variance, fourth moment and kurtosis for many series at once, in groups of eight
 * lanes. Each group is read twice: the first pass gives the means, the second sums powers of the
 * deviations from them, and finish scales those sums. The with_obs results treat the observed
 * value as one more member of the series.
 */
#include "stat/moments_lanes.h"

#include <algorithm>

namespace {

constexpr int32_t group = 8;

// Divides by the full count np, not np - 1. For the values -1 and 1, s2 = s4 = 2 and np = 2, so
// variance and fourth moment are 1, excess kurtosis is -2 and kurtosis_df is -6.
Moments finish(float mean, float s2, float s4, float np)
{
    Moments m;
    m.perm_mean = mean;
    m.perm_var = s2 / np;
    m.perm_m4 = s4 / np;
    m.excess_kurtosis = m.perm_m4 / (m.perm_var * m.perm_var) - 3.0f;
    m.kurtosis_df = 12.0f / m.excess_kurtosis;
    return m;
}

// Up to group series; the missing ones repeat the first (their results are
// dropped).
template <bool Plain>
void moments_group(const float* const* series, const float* obs, int32_t count, int32_t n,
                   SeriesMoments* out)
{
    const float* x[group];
    float o[group];
    // With count 3, lanes 3 to 7 read series 0, so the inner loops keep a fixed width and no
    // pointer past count is touched.
    for (int32_t l = 0; l < group; ++l) {
        x[l] = series[l < count ? l : 0];
        o[l] = obs[l < count ? l : 0];
    }
    const float np = static_cast<float>(n);
    const float np1 = static_cast<float>(n + 1);
    float sum[group], sum_c[group];
    int64_t at_least[group];
    for (int32_t l = 0; l < group; ++l) {
        sum[l] = 0.0f;
        sum_c[l] = 0.0f;
        sum_c[l] += o[l];
        at_least[l] = 0;
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < group; ++l) {
            const float v = x[l][k];
            if constexpr (Plain) {
                sum[l] += v;
                // Ties count: a value equal to the observed one raises at_least.
                at_least[l] += v >= o[l];
            }
            sum_c[l] += v;
        }
    float mean[group], mean_c[group], s2[group], s4[group], s2c[group], s4c[group];
    for (int32_t l = 0; l < group; ++l) {
        mean[l] = sum[l] / np;
        mean_c[l] = sum_c[l] / np1;
        s2[l] = 0.0f;
        s4[l] = 0.0f;
        // The observed value's own deviation starts the with_obs sums, which is why they are
        // divided by np1 later.
        const float d = o[l] - mean_c[l];
        s2c[l] = d * d + 0.0f;
        s4c[l] = d * ((d * d) * d) + 0.0f;
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < group; ++l) {
            const float v = x[l][k];
            if constexpr (Plain) {
                const float d = v - mean[l];
                s2[l] = d * d + s2[l];
                s4[l] = d * ((d * d) * d) + s4[l];
            }
            const float dc = v - mean_c[l];
            s2c[l] = dc * dc + s2c[l];
            s4c[l] = dc * ((dc * dc) * dc) + s4c[l];
        }
    for (int32_t l = 0; l < count; ++l) {
        // Without Plain, the plain and at_least fields of out keep whatever the caller had there.
        if constexpr (Plain) {
            out[l].plain = finish(mean[l], s2[l], s4[l], np);
            out[l].at_least = at_least[l];
        }
        out[l].with_obs = finish(mean_c[l], s2c[l], s4c[l], np1);
    }
}

} // namespace

void moments_of_series(const float* const* series, const float* obs, int32_t count, int32_t n,
                       SeriesMoments* out, bool plain)
{
    // A count of 20 gives groups starting at 0, 8 and 16, the last with four real series.
    for (int32_t i = 0; i < count; i += group) {
        if (plain)
            moments_group<true>(series + i, obs + i, std::min(group, count - i), n, out + i);
        else
            moments_group<false>(series + i, obs + i, std::min(group, count - i), n, out + i);
    }
}
