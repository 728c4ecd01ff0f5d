#include "core/stat/moments_lanes.h"

#include <algorithm>

#include "base/cpu/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int32_t group = 8;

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
    for (int32_t i = 0; i < count; i += group) {
        if (plain)
            moments_group<true>(series + i, obs + i, std::min(group, count - i), n, out + i);
        else
            moments_group<false>(series + i, obs + i, std::min(group, count - i), n, out + i);
    }
}

namespace {

void mixed_plain(const float* a, const float* b, int32_t n, const float* rho, const float* obs,
                  Moments* with_obs)
{
    const float np1 = static_cast<float>(n + 1);
    float one_minus[group], sum[group], mean[group], s2[group], s4[group];
    for (int32_t l = 0; l < group; ++l) {
        one_minus[l] = 1.0f - rho[l];
        sum[l] = 0.0f;
        sum[l] += obs[l];
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < group; ++l)
            sum[l] += one_minus[l] * a[k] + rho[l] * b[k];
    for (int32_t l = 0; l < group; ++l) {
        mean[l] = sum[l] / np1;
        const float d = obs[l] - mean[l];
        s2[l] = d * d + 0.0f;
        s4[l] = d * ((d * d) * d) + 0.0f;
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < group; ++l) {
            const float d = (one_minus[l] * a[k] + rho[l] * b[k]) - mean[l];
            s2[l] = d * d + s2[l];
            s4[l] = d * ((d * d) * d) + s4[l];
        }
    for (int32_t l = 0; l < group; ++l)
        with_obs[l] = finish(mean[l], s2[l], s4[l], np1);
}

#if defined(__x86_64__)

// One lane per series: the plain loop's operations, eight at a time.
__attribute__((target("avx2"))) void mixed_avx2(const float* a, const float* b, int32_t n,
                                                const float* rho, const float* obs,
                                                Moments* with_obs)
{
    float one_minus[group];
    for (int32_t l = 0; l < group; ++l)
        one_minus[l] = 1.0f - rho[l];
    const __m256 om = _mm256_loadu_ps(one_minus);
    const __m256 r = _mm256_loadu_ps(rho);
    const __m256 o = _mm256_loadu_ps(obs);
    __m256 sum = _mm256_add_ps(_mm256_setzero_ps(), o);
    for (int32_t k = 0; k < n; ++k) {
        const __m256 x = _mm256_add_ps(_mm256_mul_ps(om, _mm256_set1_ps(a[k])),
                                       _mm256_mul_ps(r, _mm256_set1_ps(b[k])));
        sum = _mm256_add_ps(sum, x);
    }
    const __m256 mean = _mm256_div_ps(sum, _mm256_set1_ps(static_cast<float>(n + 1)));
    const __m256 d0 = _mm256_sub_ps(o, mean);
    const __m256 zero = _mm256_setzero_ps();
    __m256 s2 = _mm256_add_ps(_mm256_mul_ps(d0, d0), zero);
    __m256 s4 = _mm256_add_ps(_mm256_mul_ps(d0, _mm256_mul_ps(_mm256_mul_ps(d0, d0), d0)), zero);
    for (int32_t k = 0; k < n; ++k) {
        const __m256 x = _mm256_add_ps(_mm256_mul_ps(om, _mm256_set1_ps(a[k])),
                                       _mm256_mul_ps(r, _mm256_set1_ps(b[k])));
        const __m256 d = _mm256_sub_ps(x, mean);
        s2 = _mm256_add_ps(_mm256_mul_ps(d, d), s2);
        s4 = _mm256_add_ps(_mm256_mul_ps(d, _mm256_mul_ps(_mm256_mul_ps(d, d), d)), s4);
    }
    float m[group], v2[group], v4[group];
    _mm256_storeu_ps(m, mean);
    _mm256_storeu_ps(v2, s2);
    _mm256_storeu_ps(v4, s4);
    const float np1 = static_cast<float>(n + 1);
    for (int32_t l = 0; l < group; ++l)
        with_obs[l] = finish(m[l], v2[l], v4[l], np1);
}

#endif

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
    mixed_kernels[static_cast<int>(simd_level())](a, b, n, rho, obs, with_obs);
}
