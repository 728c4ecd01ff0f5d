// The AVX2 classification of trios, 32 variants at a time, chosen through
// mendel_kernels_at; the bytes and counts of the plain loop.
#include "core/qc/mendel_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "core/qc/mendel_table.h"

// Inconsistency by offspring and first parent code (index x * 3 + p1): bit
// 1 << p2 is set when that second parent code makes the trio inconsistent.
static constexpr uint8_t error_by_pair(int i)
{
    uint8_t bits = 0;
    for (int b = 0; b < 3; ++b)
        bits |= static_cast<uint8_t>(mendel_table.error[i * 3 + b] << b);
    return bits;
}

static __attribute__((target("avx2"))) inline __m256i load8(const int32_t* a)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
}

// 32 codes as signed bytes, saturated, so that every code outside the byte
// range stays outside 0 to 9. The bytes come out in packing order, the
// same for every array; in_order puts them back in variant order.
static __attribute__((target("avx2"))) inline __m256i load_codes32(const int32_t* a)
{
    return _mm256_packs_epi16(_mm256_packs_epi32(load8(a), load8(a + 8)),
                              _mm256_packs_epi32(load8(a + 16), load8(a + 24)));
}

static __attribute__((target("avx2"))) inline __m256i in_order(__m256i packed)
{
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Adds the 32 byte flags (0 or -1) of `minus` to 32 int32 counters, as 0
// or +1 each.
static __attribute__((target("avx2"))) inline void count32(int32_t* counter, __m256i minus)
{
    __m128i lo = _mm256_castsi256_si128(minus);
    __m128i hi = _mm256_extracti128_si256(minus, 1);
    __m128i parts[4] = {lo, _mm_srli_si128(lo, 8), hi, _mm_srli_si128(hi, 8)};
    for (int j = 0; j < 4; ++j) {
        __m256i* c = reinterpret_cast<__m256i*>(counter + 8 * j);
        _mm256_storeu_si256(c, _mm256_sub_epi32(_mm256_loadu_si256(c),
                                                _mm256_cvtepi8_epi32(parts[j])));
    }
}

// Blocks of 32 variants from q on, as long as every trio in a block is
// either three codes 0 to 2 or missing with codes 0 to 9; returns the first
// variant not done.
__attribute__((target("avx2"))) int32_t classify_blocks_avx2(const int32_t* x, const int32_t* p1,
                                                            const int32_t* p2, int32_t q,
                                                            int32_t n_variants, uint8_t* state_row,
                                                            int32_t* complete, int32_t* errors)
{
    const __m256i two = _mm256_set1_epi8(2);
    const __m256i nine = _mm256_set1_epi8(9);
    const __m256i eight = _mm256_set1_epi8(8);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i by_pair = _mm256_setr_epi8(
        error_by_pair(0), error_by_pair(1), error_by_pair(2), error_by_pair(3),
        error_by_pair(4), error_by_pair(5), error_by_pair(6), error_by_pair(7),
        error_by_pair(8), 0, 0, 0, 0, 0, 0, 0, error_by_pair(0), error_by_pair(1),
        error_by_pair(2), error_by_pair(3), error_by_pair(4), error_by_pair(5),
        error_by_pair(6), error_by_pair(7), error_by_pair(8), 0, 0, 0, 0, 0, 0, 0);
    const __m256i bit_of = _mm256_setr_epi8(1, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            1, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (; n_variants - q >= mendel_block; q += mendel_block) {
        __m256i vx = load_codes32(x + q);
        __m256i va = load_codes32(p1 + q);
        __m256i vb = load_codes32(p2 + q);
        // Unsigned: a negative code is above 9 here.
        __m256i top = _mm256_max_epu8(_mm256_max_epu8(vx, va), vb);
        __m256i valid = _mm256_cmpeq_epi8(_mm256_min_epu8(top, two), top);
        __m256i small = _mm256_cmpeq_epi8(_mm256_min_epu8(top, nine), top);
        __m256i sum = _mm256_add_epi8(_mm256_add_epi8(vx, va), vb);
        __m256i missing = _mm256_and_si256(small, _mm256_cmpgt_epi8(sum, eight));
        if (_mm256_movemask_epi8(_mm256_or_si256(valid, missing)) != -1)
            break;
        // Lookups of invalid lanes give nonsense, but only valid lanes count.
        __m256i pair = _mm256_add_epi8(_mm256_add_epi8(_mm256_add_epi8(vx, vx), vx), va);
        __m256i hit = _mm256_and_si256(_mm256_shuffle_epi8(by_pair, pair),
                                       _mm256_shuffle_epi8(bit_of, vb));
        __m256i consistent = _mm256_cmpeq_epi8(hit, zero);
        __m256i error = _mm256_andnot_si256(consistent, valid);
        // x * 9 + p1 * 3 + p2 = (x * 3 + p1) * 3 + p2
        __m256i state = _mm256_add_epi8(_mm256_add_epi8(pair, pair), _mm256_add_epi8(pair, vb));
        static_assert(cleared_trio_state == 0, "cleared lanes are masked to zero");
        state = _mm256_and_si256(state, _mm256_and_si256(valid, consistent));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(state_row + q), in_order(state));
        count32(complete + q, in_order(valid));
        if (!_mm256_testz_si256(error, error))
            count32(errors + q, in_order(error));
    }
    return q;
}

#endif
