// The lane kernels on 128-bit vectors: the x86-64 baseline.
#include "core/stat/stat_kernels_simd.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include "core/stat/stat_kernels_lanes.h"

namespace {

// The four-float vector type that the shared lane templates are instantiated with. As lanes is a
// multiple of 8, pairs of these vectors cover every tile in vc_trio_tile and no lone vector
// remains.
struct Sse2Ops {
    using vec = __m128;
    static constexpr int width = 4;
    static vec zero() { return _mm_setzero_ps(); }
    static vec splat(float x) { return _mm_set1_ps(x); }
    static vec load(const float* p) { return _mm_loadu_ps(p); }
    static vec load_mask(const uint32_t* p)
    {
        // The cast reinterprets the bits; a numeric conversion would turn 0x80000000 into a large
        // negative float instead of a sign mask.
        return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static void store(float* p, vec x) { _mm_storeu_ps(p, x); }
    static vec flip(vec x, vec mask) { return _mm_xor_ps(x, mask); }
    static vec add(vec x, vec y) { return _mm_add_ps(x, y); }
    static vec mul(vec x, vec y) { return _mm_mul_ps(x, y); }
};

}  // namespace

void vc_stat_lanes_sse2(const float* a, const float* weight, int32_t n, int32_t m,
                        const uint32_t* masks, int32_t lanes, float* out)
{
    vc_lanes<Sse2Ops>(a, weight, n, m, masks, lanes, out);
}

// For 40 lanes the templates run one block of eight vectors (32 lanes), then one of two (8 lanes).
void burden_stat_lanes_sse2(const float* b, int32_t n, const uint32_t* masks, int32_t lanes,
                            float* out)
{
    burden_lanes<Sse2Ops>(b, n, masks, lanes, out);
}

#endif
