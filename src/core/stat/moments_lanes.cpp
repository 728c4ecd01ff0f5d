/*
 * Computes moments of many series side by side, in groups of lane_group, while each series keeps
 * its own sums in resample order. moments_of_series cuts its input into groups for moments_group,
 * which makes one pass for the means and a second for the deviations. mixed_moments_with_obs
 * instead picks a kernel by the processor's SIMD level and forms the mixes of two series as it
 * goes. Both routes end in finish_moments, so the divisions and the kurtosis are written once.
 */
#include "core/stat/moments_lanes.h"

#include <algorithm>

#include "base/cpu/cpu.h"
#include "core/stat/moments_lanes_simd.h"


namespace {

// Up to lane_group series; the missing ones repeat the first (their results are
// dropped).
template <bool Plain>
void moments_group(const float* const* series, const float* obs, int32_t count, int32_t n,
                   SeriesMoments* out)
{
    const float* x[lane_group];
    float o[lane_group];
    for (int32_t l = 0; l < lane_group; ++l) {
        // With count 3, lanes 3 to 7 read entry 0, so the loops keep their fixed width and nothing
        // past count is read.
        x[l] = series[l < count ? l : 0];
        o[l] = obs[l < count ? l : 0];
    }
    const float np = static_cast<float>(n);
    const float np1 = static_cast<float>(n + 1);
    float sum[lane_group], sum_c[lane_group];
    int64_t at_least[lane_group];
    for (int32_t l = 0; l < lane_group; ++l) {
        sum[l] = 0.0f;
        sum_c[l] = 0.0f;
        // The observed value enters as the first term added to 0, as if it stood before resample
        // 0. For obs 4 and series 1, 1 the sum is 6, the mean over n + 1 is 2 and the variance (4
        // + 1 + 1) / 3 = 2.
        sum_c[l] += o[l];
        at_least[l] = 0;
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < lane_group; ++l) {
            const float v = x[l][k];
            if constexpr (Plain) {
                sum[l] += v;
                // Ties count: obs 2 against 1, 2, 3 adds 2. A NaN compares false and adds 0.
                at_least[l] += v >= o[l];
            }
            sum_c[l] += v;
        }
    float mean[lane_group], mean_c[lane_group], s2[lane_group], s4[lane_group], s2c[lane_group], s4c[lane_group];
    for (int32_t l = 0; l < lane_group; ++l) {
        mean[l] = sum[l] / np;
        mean_c[l] = sum_c[l] / np1;
        s2[l] = 0.0f;
        s4[l] = 0.0f;
        const float d = o[l] - mean_c[l];
        // The first step of the same recurrence as below, with the running sum still 0.
        s2c[l] = d * d + 0.0f;
        s4c[l] = d * ((d * d) * d) + 0.0f;
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < lane_group; ++l) {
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
    // Stops at count, not lane_group, because out has no entries for the repeated lanes.
    for (int32_t l = 0; l < count; ++l) {
        if constexpr (Plain) {
            out[l].plain = finish_moments(mean[l], s2[l], s4[l], np);
            out[l].at_least = at_least[l];
        }
        out[l].with_obs = finish_moments(mean_c[l], s2c[l], s4c[l], np1);
    }
}

} // namespace

void moments_of_series(const float* const* series, const float* obs, int32_t count, int32_t n,
                       SeriesMoments* out, bool plain)
{
    // A count of 10 gives a group of 8 and one of 2; the three pointers advance together so that
    // results stay in input order.
    for (int32_t i = 0; i < count; i += lane_group) {
        if (plain)
            moments_group<true>(series + i, obs + i, std::min(lane_group, count - i), n, out + i);
        else
            moments_group<false>(series + i, obs + i, std::min(lane_group, count - i), n, out + i);
    }
}

namespace {

// Reads eight entries of rho and obs and writes eight results, with no count for a partial group.
// The mix is computed again in the second pass rather than stored, which costs arithmetic but
// needs no buffer of n values per lane; both passes must use the same expression.
void mixed_plain(const float* a, const float* b, int32_t n, const float* rho, const float* obs,
                 Moments* with_obs)
{
    const float np1 = static_cast<float>(n + 1);
    float one_minus[lane_group], sum[lane_group], mean[lane_group], s2[lane_group], s4[lane_group];
    for (int32_t l = 0; l < lane_group; ++l) {
        one_minus[l] = 1.0f - rho[l];
        sum[l] = 0.0f;
        sum[l] += obs[l];
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < lane_group; ++l)
            sum[l] += one_minus[l] * a[k] + rho[l] * b[k];
    for (int32_t l = 0; l < lane_group; ++l) {
        mean[l] = sum[l] / np1;
        const float d = obs[l] - mean[l];
        s2[l] = d * d + 0.0f;
        s4[l] = d * ((d * d) * d) + 0.0f;
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < lane_group; ++l) {
            const float d = (one_minus[l] * a[k] + rho[l] * b[k]) - mean[l];
            s2[l] = d * d + s2[l];
            s4[l] = d * ((d * d) * d) + s4[l];
        }
    for (int32_t l = 0; l < lane_group; ++l)
        with_obs[l] = finish_moments(mean[l], s2[l], s4[l], np1);
}


using MixedMoments = void (*)(const float* a, const float* b, int32_t n, const float* rho,
                              const float* obs, Moments* with_obs);

// Per level, plain first; SSE2 runs the plain loop.
const MixedMoments mixed_kernels[] = {
    mixed_plain,
#if defined(__x86_64__)
    mixed_plain,
    mixed_avx2,
#endif
};

} // namespace

void mixed_moments_with_obs(const float* a, const float* b, int32_t n, const float* rho,
                            const float* obs, Moments* with_obs)
{
    // The level is an unchecked index, so the table needs an entry, in level order, for each value
    // simd_level() can return.
    mixed_kernels[static_cast<int>(simd_level())](a, b, n, rho, obs, with_obs);
}
