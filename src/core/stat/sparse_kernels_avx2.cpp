// The AVX2 forms of the carrier-list kernels (sparse_stat.h,
// sparse_columns.h), compiled per function for AVX2 and chosen through
// sparse_kernels_at; each gives the bytes of its plain form.
#include "core/stat/sparse_kernels_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "core/stat/sparse_stat.h"

// Eight 32 x 32 bit transpositions side by side, one per 32-bit lane
// (Hacker's Delight, transpose32): row k of each goes in a[k].
static __attribute__((target("avx2"))) void transpose8x32x32(__m256i a[32])
{
    // Each pass takes rows j apart and exchanges the low half of every 2j-bit group in a[k] with
    // the high half of that group in a[k + j], for j = 16, 8, 4, 2, 1. mask marks the low halves:
    // 0x0000ffff first, then 0x00ff00ff.
    uint32_t mask = 0x0000ffffu;
    for (int j = 16; j != 0; j >>= 1, mask ^= mask << j) {
        const __m256i m = _mm256_set1_epi32(static_cast<int>(mask));
        const __m128i sj = _mm_cvtsi32_si128(j);
        // Skips every index with bit j set, as that row was already handled as a[k + j]. For j =
        // 16, k runs from 0 to 15 and then jumps to 32.
        for (int k = 0; k < 32; k = (k + j + 1) & ~j) {
            const __m256i t =
                _mm256_and_si256(_mm256_xor_si256(a[k], _mm256_srl_epi32(a[k + j], sj)), m);
            // t holds the bits in which the two halves differ, so XORing it into both rows swaps
            // them.
            a[k] = _mm256_xor_si256(a[k], t);
            a[k + j] = _mm256_xor_si256(a[k + j], _mm256_sll_epi32(t, sj));
        }
    }
}

// row_words must be a multiple of 8, as sign_row_words makes it, because each pass loads eight
// words from every row. lw receives row_words x 32 words.
__attribute__((target("avx2"))) void sign_lane_words_avx2(const uint32_t* rows, size_t row_words,
                                                          uint32_t* lw)
{
    __m256i a[32];
    for (size_t w = 0; w < row_words; w += 8) {
        // Rows in reverse, so that out comes bit l = resample l.
        for (int k = 0; k < 32; ++k)
            a[k] = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(rows + static_cast<size_t>(31 - k) * row_words + w));
        // The transposition counts columns from the top bit, so a[j] ends up with bit 31 - j of
        // each row. Trio 0's word is therefore in a[31] and is stored at offset 8 x 31 = 248;
        // lane_slot has to name that same place.
        transpose8x32x32(a);
        uint32_t* out = lw + w * 32;
        for (int j = 0; j < 32; ++j)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * j), a[j]);
    }
}

// Lane l of the four vectors: the sign bit is bit l of the trio's word.
namespace {
struct LaneShifts {
    __m256i v[4];
};
} // namespace

// Lane i of vector v shifts left by 31 - 8v - i, which brings bit 8v + i to the top. Resample 10
// is v = 1, i = 2, and its shift of 21 moves bit 10 to bit 31.
static __attribute__((target("avx2"))) inline LaneShifts lane_shifts()
{
    LaneShifts s;
    for (int v = 0; v < 4; ++v)
        s.v[v] = _mm256_setr_epi32(31 - 8 * v, 30 - 8 * v, 29 - 8 * v, 28 - 8 * v, 27 - 8 * v,
                                   26 - 8 * v, 25 - 8 * v, 24 - 8 * v);
    return s;
}

// Adds x to 32 running sums, negated in the lanes whose bit in word is set. XOR of the sign bit
// negates exactly, zeros included, and needs no branch on a random bit.
static __attribute__((target("avx2"))) inline void add_flipped(__m256 s[4], float x, uint32_t word,
                                                        const LaneShifts& sh, __m256i sign)
{
    const __m256 vx = _mm256_set1_ps(x);
    const __m256i vw = _mm256_set1_epi32(static_cast<int>(word));
    for (int v = 0; v < 4; ++v) {
        // The AND keeps the top bit alone; other bits left by the shift would corrupt the exponent
        // and mantissa of x.
        const __m256i m = _mm256_and_si256(_mm256_sllv_epi32(vw, sh.v[v]), sign);
        s[v] = _mm256_add_ps(_mm256_xor_ps(vx, _mm256_castsi256_ps(m)), s[v]);
    }
}

// Does the work of vc_sparse_lanes_plain with the lanes innermost. Each lane still adds its
// entries in list order and its columns in rising order, so every rounding step is the same. With
// m = 0 it writes 32 zeros.
__attribute__((target("avx2"))) void vc_sparse_lanes_avx2(const float* a, const uint32_t* slot,
                                                          const uint64_t* col_start,
                                                          const float* weight, int32_t m,
                                                          const uint32_t* lw, float* out)
{
    const LaneShifts sh = lane_shifts();
    const __m256i sign = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    __m256 q[4];
    for (int v = 0; v < 4; ++v)
        q[v] = _mm256_setzero_ps();
    for (int32_t c = 0; c < m; ++c) {
        __m256 s[4];
        for (int v = 0; v < 4; ++v)
            s[v] = _mm256_setzero_ps();
        const uint64_t end = col_start[c + 1];
        for (uint64_t e = col_start[c]; e < end; ++e)
            add_flipped(s, a[e], lw[slot[e]], sh, sign);
        const __m256 ww = _mm256_set1_ps(weight[c] * weight[c]);
        // Multiplication and addition stay separate, each with its own rounding. A fused
        // multiply-add would round once and could change the last bits against the plain form.
        for (int v = 0; v < 4; ++v)
            q[v] = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(ww, s[v]), s[v]), q[v]);
    }
    // Unaligned stores, so out needs no more than the alignment of a float.
    for (int v = 0; v < 4; ++v)
        _mm256_storeu_ps(out + 8 * v, q[v]);
}

// Keeps one sum per lane over all the products and squares it only at the end. The order of b is
// the order of addition, and count = 0 gives 0 in every lane.
__attribute__((target("avx2"))) void burden_sparse_lanes_avx2(const float* b,
                                                              const uint32_t* slot, size_t count,
                                                              const uint32_t* lw, float* out)
{
    const LaneShifts sh = lane_shifts();
    const __m256i sign = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    __m256 s[4];
    for (int v = 0; v < 4; ++v)
        s[v] = _mm256_setzero_ps();
    for (size_t u = 0; u < count; ++u)
        add_flipped(s, b[u], lw[slot[u]], sh, sign);
    for (int v = 0; v < 4; ++v)
        _mm256_storeu_ps(out + 8 * v, _mm256_mul_ps(s[v], s[v]));
}


// s[v] lane i += x, or -x (x with its sign bit flipped) where bit 8v + i of
// word is set: the shifted word's top bit selects, so no mask is formed.
static __attribute__((target("avx2"))) inline void add_selected(__m256 s[4], float x, uint32_t word,
                                                         const __m256i sh[4], __m256i sign)
{
    const __m256 vx = _mm256_set1_ps(x);
    // Both signed values are formed once per entry, leaving only the choice between them to each
    // lane.
    const __m256 nx = _mm256_xor_ps(vx, _mm256_castsi256_ps(sign));
    const __m256i vw = _mm256_set1_epi32(static_cast<int>(word));
    for (int v = 0; v < 4; ++v) {
        // The blend looks at nothing but the top bit of a lane, so the lower bits need no clearing
        // as they do in add_flipped. With word = 4, only lane 2, shifted by 29, takes -x.
        const __m256 pick = _mm256_castsi256_ps(_mm256_sllv_epi32(vw, sh[v]));
        s[v] = _mm256_add_ps(_mm256_blendv_ps(vx, nx, pick), s[v]);
    }
}

// As the carrier kernels: lane l of the four vectors reads bit l of the word.
__attribute__((target("avx2"))) void vc_column_sums_avx2(const float* a, const uint32_t* slot,
                                                         const uint64_t* col_start, int32_t m,
                                                         const uint32_t* lw, float* sums)
{
    // The same shift counts as lane_shifts, held in a plain array because add_selected takes one.
    __m256i sh[4];
    for (int v = 0; v < 4; ++v)
        sh[v] = _mm256_setr_epi32(31 - 8 * v, 30 - 8 * v, 29 - 8 * v, 28 - 8 * v, 27 - 8 * v,
                                  26 - 8 * v, 25 - 8 * v, 24 - 8 * v);
    const __m256i sign = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    for (int32_t c = 0; c < m; ++c) {
        // The sums restart at zero for each column and are stored unweighted; fold_avx2 applies
        // the weights later.
        __m256 s[4];
        for (int v = 0; v < 4; ++v)
            s[v] = _mm256_setzero_ps();
        const uint64_t end = col_start[c + 1];
        for (uint64_t e = col_start[c]; e < end; ++e)
            add_selected(s, a[e], lw[slot[e]], sh, sign);
        // Each column owns 32 consecutive floats, so column 3 fills sums[96] to sums[127] and the
        // buffer must hold m x 32.
        float* out = sums + static_cast<size_t>(c) * sparse_lanes;
        for (int v = 0; v < 4; ++v)
            _mm256_storeu_ps(out + 8 * v, s[v]);
    }
}

// Adds the same x or -x in the same order as burden_sparse_lanes_avx2, so the results agree; only
// the way the sign is chosen differs.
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
        // c indexes the full sums and weight arrays. With cols = {1, 4}, the loop reads sums from
        // 32 and then from 128, and leaves the columns between them out of Q.
        const int32_t c = cols[i];
        const __m256 ww = _mm256_set1_ps(weight[c] * weight[c]);
        const float* sc = sums + static_cast<size_t>(c) * sparse_lanes;
        for (int v = 0; v < 4; ++v) {
            const __m256 sv = _mm256_loadu_ps(sc + 8 * v);
            // The order of cols is the order of addition, so rising indices are needed to match
            // the bits of a direct pass over the same columns.
            q[v] = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(ww, sv), sv), q[v]);
        }
    }
    for (int v = 0; v < 4; ++v)
        _mm256_storeu_ps(out + 8 * v, q[v]);
}

#endif
