// The lane kernels on 256-bit vectors. Only this file is compiled for AVX2,
// and only code with internal linkage (plus the two entry points) follows the
// target switch, so no shared inline function is ever emitted with AVX2
// instructions for the rest of the program to pick up. Multiplication and
// addition stay separate instructions: no fused multiply-add is enabled.
#include "core/stat/stat_kernels_simd.h"

#if defined(__x86_64__)
// Every header is read before the target switch.
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "core/stat/stat_kernels_lanes.h"

namespace {

struct Avx2Ops {
    using vec = __m256;
    static constexpr int width = 8;
    static vec zero() { return _mm256_setzero_ps(); }
    static vec splat(float x) { return _mm256_set1_ps(x); }
    static vec load(const float* p) { return _mm256_loadu_ps(p); }
    static vec load_mask(const uint32_t* p)
    {
        return _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    static void store(float* p, vec x) { _mm256_storeu_ps(p, x); }
    static vec flip(vec x, vec mask) { return _mm256_xor_ps(x, mask); }
    static vec add(vec x, vec y) { return _mm256_add_ps(x, y); }
    static vec mul(vec x, vec y) { return _mm256_mul_ps(x, y); }
};

}  // namespace

void vc_stat_lanes_avx2(const float* a, const float* weight, int32_t n, int32_t m,
                        const uint32_t* masks, int32_t lanes, float* out)
{
    vc_lanes<Avx2Ops>(a, weight, n, m, masks, lanes, out);
}

void burden_stat_lanes_avx2(const float* b, int32_t n, const uint32_t* masks, int32_t lanes,
                            float* out)
{
    burden_lanes<Avx2Ops>(b, n, masks, lanes, out);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
