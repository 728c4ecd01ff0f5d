/*
 * Holds the plain carrier kernels and the entry points that forward to the table row of the
 * current level. Rows of sign bits, one per resample, are first turned into words that hold one
 * trio's or family's sign in all 32 resamples. The statistic kernels then find each product's word
 * through slot and read bit l of it for lane l.
 */
#include "core/stat/sparse_stat.h"

#include "core/stat/flip_by_bit.h"
#include "core/stat/sparse_kernels.h"

// Rounds up to whole words and then to a multiple of 8, the stride of the AVX2 transposition: n =
// 300 needs 10 words and gets 16.
size_t sign_row_words(int32_t n)
{
    const size_t words = (static_cast<size_t>(n) + 31) / 32;
    return (words + 7) & ~size_t{7};
}

void sign_lane_words_plain(const uint32_t* rows, size_t row_words, uint32_t* lw)
{
    // Covers the padding bits too, so lw must hold row_words x 32 words.
    const size_t trios = row_words * 32;
    for (size_t t = 0; t < trios; ++t) {
        uint32_t word = 0;
        // Trio 37 reads bit 5 of word 1 in each row, and row l supplies bit l of the result.
        for (size_t l = 0; l < 32; ++l)
            word |= ((rows[l * row_words + t / 32] >> (t % 32)) & 1u) << l;
        lw[lane_slot(static_cast<uint32_t>(t))] = word;
    }
}

void vc_sparse_lanes_plain(const float* a, const uint32_t* slot, const uint64_t* col_start,
                            const float* weight, int32_t m, const uint32_t* lw, float* out)
{
    for (int32_t l = 0; l < sparse_lanes; ++l) {
        float q = 0.0f;
        for (int32_t c = 0; c < m; ++c) {
            float s = 0.0f;
            for (uint64_t e = col_start[c]; e < col_start[c + 1]; ++e)
                s = flip_by_bit(a[e], lw[slot[e]], l) + s;
            q = ((weight[c] * weight[c]) * s) * s + q;
        }
        out[l] = q;
    }
}

void burden_sparse_lanes_plain(const float* b, const uint32_t* slot, size_t count,
                                const uint32_t* lw, float* out)
{
    for (int32_t l = 0; l < sparse_lanes; ++l) {
        float s = 0.0f;
        for (size_t u = 0; u < count; ++u)
            s = flip_by_bit(b[u], lw[slot[u]], l) + s;
        out[l] = s * s;
    }
}

// False at the SSE2 level as well, since its table row holds the plain forms.
bool sparse_lanes_vector()
{
    return simd_level() == SimdLevel::avx2;
}

void sign_lane_words(const uint32_t* rows, size_t row_words, uint32_t* lw)
{
    sparse_kernels_at(simd_level()).sign_lane_words(rows, row_words, lw);
}

void vc_sparse_lanes(const float* a, const uint32_t* slot, const uint64_t* col_start,
                     const float* weight, int32_t m, const uint32_t* lw, float* out)
{
    sparse_kernels_at(simd_level()).vc(a, slot, col_start, weight, m, lw, out);
}

void burden_sparse_lanes(const float* b, const uint32_t* slot, size_t count, const uint32_t* lw,
                         float* out)
{
    sparse_kernels_at(simd_level()).burden(b, slot, count, lw, out);
}
