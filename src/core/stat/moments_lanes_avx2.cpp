// The AVX2 form of mixed_moments_with_obs (moments_lanes.h): eight series
// side by side, the plain loop's operations in its order.
#include "core/stat/moments_lanes_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

// One lane per series: the plain loop's operations, eight at a time.
__attribute__((target("avx2"))) void mixed_avx2(const float* a, const float* b, int32_t n,
                                                const float* rho, const float* obs,
                                                Moments* with_obs)
{
    float one_minus[lane_group];
    for (int32_t l = 0; l < lane_group; ++l)
        one_minus[l] = 1.0f - rho[l];
    // Unaligned loads, so callers need not align rho or obs, but both must hold eight floats.
    const __m256 om = _mm256_loadu_ps(one_minus);
    const __m256 r = _mm256_loadu_ps(rho);
    const __m256 o = _mm256_loadu_ps(obs);
    // The observed value is the first term, added to 0 as in mixed_plain.
    __m256 sum = _mm256_add_ps(_mm256_setzero_ps(), o);
    for (int32_t k = 0; k < n; ++k) {
        // Multiply and add stay separate, each rounding once as in the plain expression; a fused
        // step would round once in total and could change the last bit.
        const __m256 x = _mm256_add_ps(_mm256_mul_ps(om, _mm256_set1_ps(a[k])),
                                       _mm256_mul_ps(r, _mm256_set1_ps(b[k])));
        sum = _mm256_add_ps(sum, x);
    }
    const __m256 mean = _mm256_div_ps(sum, _mm256_set1_ps(static_cast<float>(n + 1)));
    const __m256 d0 = _mm256_sub_ps(o, mean);
    const __m256 zero = _mm256_setzero_ps();
    __m256 s2 = _mm256_add_ps(_mm256_mul_ps(d0, d0), zero);
    // Grouped as d x ((d x d) x d); squaring the square instead could round differently.
    __m256 s4 = _mm256_add_ps(_mm256_mul_ps(d0, _mm256_mul_ps(_mm256_mul_ps(d0, d0), d0)), zero);
    for (int32_t k = 0; k < n; ++k) {
        // The same mix as in the first pass, recomputed because it was not kept.
        const __m256 x = _mm256_add_ps(_mm256_mul_ps(om, _mm256_set1_ps(a[k])),
                                       _mm256_mul_ps(r, _mm256_set1_ps(b[k])));
        const __m256 d = _mm256_sub_ps(x, mean);
        s2 = _mm256_add_ps(_mm256_mul_ps(d, d), s2);
        s4 = _mm256_add_ps(_mm256_mul_ps(d, _mm256_mul_ps(_mm256_mul_ps(d, d), d)), s4);
    }
    // The final divisions leave the vectors and go through the shared finish_moments, one lane at
    // a time, so both kernels finish with the same code.
    float m[lane_group], v2[lane_group], v4[lane_group];
    _mm256_storeu_ps(m, mean);
    _mm256_storeu_ps(v2, s2);
    _mm256_storeu_ps(v4, s4);
    const float np1 = static_cast<float>(n + 1);
    for (int32_t l = 0; l < lane_group; ++l)
        with_obs[l] = finish_moments(m[l], v2[l], v4[l], np1);
}

#endif
