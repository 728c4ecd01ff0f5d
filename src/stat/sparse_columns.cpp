/*
 * Sums the entries of sparse columns under many sign patterns at once, then folds chosen columns
 * into one weighted sum of squares per lane. Bit l of the word an entry's slot selects decides its
 * sign in lane l. The AVX2 and scalar routes add a lane's entries in the same order, so a change
 * to that order in one has to be made in the other.
 */
#include "stat/sparse_columns.h"

#include <bit>

#include "stat/sparse_stat.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Moves bit l to the float's sign position and XORs it in, so a set bit negates x without
// rounding. With word 2, lane 1 turns 1.5 into -1.5 and lane 0 leaves it.
float flip_by_bit(float x, uint32_t word, int32_t l)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(x) ^ (((word >> l) & 1u) << 31));
}

#if defined(__x86_64__)

bool cpu_avx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// As the carrier kernels: lane l of the four vectors reads bit l of the word.
__attribute__((target("avx2"))) void vc_column_sums_avx2(const float* a, const uint32_t* slot,
                                                         const uint64_t* col_start, int32_t m,
                                                         const uint32_t* lw, float* sums)
{
    // Lane 8 * v + j shifts left by 31 minus its own number, which brings its bit to the top: lane
    // 10 (v = 1, j = 2) shifts by 21.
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
        for (uint64_t e = col_start[c]; e < end; ++e) {
            const __m256 vx = _mm256_set1_ps(a[e]);
            const __m256i vw = _mm256_set1_epi32(static_cast<int>(lw[slot[e]]));
            for (int v = 0; v < 4; ++v) {
                // The mask clears the word's other bits, which would otherwise change the exponent
                // and mantissa in the XOR.
                const __m256i k = _mm256_and_si256(_mm256_sllv_epi32(vw, sh[v]), sign);
                s[v] = _mm256_add_ps(_mm256_xor_ps(vx, _mm256_castsi256_ps(k)), s[v]);
            }
        }
        // Four vectors fill 32 floats per column, so this route relies on sparse_lanes being 32.
        float* out = sums + static_cast<size_t>(c) * sparse_lanes;
        for (int v = 0; v < 4; ++v)
            _mm256_storeu_ps(out + 8 * v, s[v]);
    }
}

#endif

bool use_vector()
{
#if defined(__x86_64__)
    // The processor is asked once; later calls reuse the stored answer.
    static const bool avx2 = cpu_avx2();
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
            // A column without entries leaves zero in each lane.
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

// Adds (weight * sum) squared per lane: weight 2 and sum 3 add 4 * 3 * 3 = 36. Both weight and
// sums are indexed by the column number, not by the position in cols, and a column listed twice is
// added twice.
void vc_fold_columns(const float* sums, const int32_t* cols, int32_t count, const float* weight,
                     float* out)
{
    float q[sparse_lanes] = {};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = cols[i];
        const float ww = weight[c] * weight[c];
        const float* s = sums + static_cast<size_t>(c) * sparse_lanes;
        for (int32_t l = 0; l < sparse_lanes; ++l)
            q[l] = (ww * s[l]) * s[l] + q[l];
    }
    // out is overwritten, not added to; a count of zero writes zeros.
    for (int32_t l = 0; l < sparse_lanes; ++l)
        out[l] = q[l];
}
