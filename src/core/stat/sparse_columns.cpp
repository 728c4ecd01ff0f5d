#include "core/stat/sparse_columns.h"

#include "base/cpu/simd_level.h"
#include "core/stat/flip_by_bit.h"
#include "core/stat/sparse_stat.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)

// s[v] lane i += x, or -x (x with its sign bit flipped) where bit 8v + i of
// word is set: the shifted word's top bit selects, so no mask is formed.
__attribute__((target("avx2"))) inline void add_selected(__m256 s[4], float x, uint32_t word,
                                                         const __m256i sh[4], __m256i sign)
{
    const __m256 vx = _mm256_set1_ps(x);
    const __m256 nx = _mm256_xor_ps(vx, _mm256_castsi256_ps(sign));
    const __m256i vw = _mm256_set1_epi32(static_cast<int>(word));
    for (int v = 0; v < 4; ++v) {
        const __m256 pick = _mm256_castsi256_ps(_mm256_sllv_epi32(vw, sh[v]));
        s[v] = _mm256_add_ps(_mm256_blendv_ps(vx, nx, pick), s[v]);
    }
}

// As the carrier kernels: lane l of the four vectors reads bit l of the word.
__attribute__((target("avx2"))) void vc_column_sums_avx2(const float* a, const uint32_t* slot,
                                                         const uint64_t* col_start, int32_t m,
                                                         const uint32_t* lw, float* sums)
{
    __m256i sh[4];
    for (int v = 0; v < 4; ++v)
        sh[v] = _mm256_setr_epi32(31 - 8 * v, 30 - 8 * v, 29 - 8 * v, 28 - 8 * v, 27 - 8 * v,
                                  26 - 8 * v, 25 - 8 * v, 24 - 8 * v);
    const __m256i sign = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    for (int32_t c = 0; c < m; ++c) {
        __m256 s[4];
        for (int v = 0; v < 4; ++v)
            s[v] = _mm256_setzero_ps();
        const uint64_t end = col_start[c + 1];
        for (uint64_t e = col_start[c]; e < end; ++e)
            add_selected(s, a[e], lw[slot[e]], sh, sign);
        float* out = sums + static_cast<size_t>(c) * sparse_lanes;
        for (int v = 0; v < 4; ++v)
            _mm256_storeu_ps(out + 8 * v, s[v]);
    }
}

__attribute__((target("avx2"))) void burden_selected_avx2(const float* b, const uint32_t* slot,
                                                          size_t count, const uint32_t* lw,
                                                          float* out)
{
    __m256i sh[4];
    for (int v = 0; v < 4; ++v)
        sh[v] = _mm256_setr_epi32(31 - 8 * v, 30 - 8 * v, 29 - 8 * v, 28 - 8 * v, 27 - 8 * v,
                                  26 - 8 * v, 25 - 8 * v, 24 - 8 * v);
    const __m256i sign = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    __m256 s[4];
    for (int v = 0; v < 4; ++v)
        s[v] = _mm256_setzero_ps();
    for (size_t u = 0; u < count; ++u)
        add_selected(s, b[u], lw[slot[u]], sh, sign);
    for (int v = 0; v < 4; ++v)
        _mm256_storeu_ps(out + 8 * v, _mm256_mul_ps(s[v], s[v]));
}

// Q = ((w x w) x S) x S + Q, lanes side by side.
__attribute__((target("avx2"))) void fold_avx2(const float* sums, const int32_t* cols,
                                               int32_t count, const float* weight, float* out)
{
    __m256 q[4];
    for (int v = 0; v < 4; ++v)
        q[v] = _mm256_setzero_ps();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = cols[i];
        const __m256 ww = _mm256_set1_ps(weight[c] * weight[c]);
        const float* sc = sums + static_cast<size_t>(c) * sparse_lanes;
        for (int v = 0; v < 4; ++v) {
            const __m256 sv = _mm256_loadu_ps(sc + 8 * v);
            q[v] = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(ww, sv), sv), q[v]);
        }
    }
    for (int v = 0; v < 4; ++v)
        _mm256_storeu_ps(out + 8 * v, q[v]);
}

#endif

bool use_vector()
{
#if defined(__x86_64__)
    static const bool avx2 = best_simd_level() == SimdLevel::avx2;
    return avx2;
#else
    return false;
#endif
}

} // namespace

void vc_column_sums_lanes_scalar(const float* a, const uint32_t* slot,
                                 const uint64_t* col_start, int32_t m, const uint32_t* lw,
                                 float* sums)
{
    for (int32_t c = 0; c < m; ++c)
        for (int32_t l = 0; l < sparse_lanes; ++l) {
            float s = 0.0f;
            for (uint64_t e = col_start[c]; e < col_start[c + 1]; ++e)
                s = flip_by_bit(a[e], lw[slot[e]], l) + s;
            sums[static_cast<size_t>(c) * sparse_lanes + static_cast<size_t>(l)] = s;
        }
}

void vc_column_sums_lanes(const float* a, const uint32_t* slot, const uint64_t* col_start,
                          int32_t m, const uint32_t* lw, float* sums)
{
#if defined(__x86_64__)
    if (use_vector()) {
        vc_column_sums_avx2(a, slot, col_start, m, lw, sums);
        return;
    }
#endif
    vc_column_sums_lanes_scalar(a, slot, col_start, m, lw, sums);
}

void vc_fold_columns(const float* sums, const int32_t* cols, int32_t count, const float* weight,
                     float* out)
{
#if defined(__x86_64__)
    if (use_vector()) {
        fold_avx2(sums, cols, count, weight, out);
        return;
    }
#endif
    float q[sparse_lanes] = {};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = cols[i];
        const float ww = weight[c] * weight[c];
        const float* s = sums + static_cast<size_t>(c) * sparse_lanes;
        for (int32_t l = 0; l < sparse_lanes; ++l)
            q[l] = (ww * s[l]) * s[l] + q[l];
    }
    for (int32_t l = 0; l < sparse_lanes; ++l)
        out[l] = q[l];
}

void burden_lanes_shared(const float* b, const uint32_t* slot, size_t count, const uint32_t* lw,
                         float* out)
{
#if defined(__x86_64__)
    if (use_vector()) {
        burden_selected_avx2(b, slot, count, lw, out);
        return;
    }
#endif
    burden_sparse_lanes_scalar(b, slot, count, lw, out);
}
