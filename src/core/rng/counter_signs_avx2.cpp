#include "core/rng/counter_signs_avx2.h"

#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr uint32_t philox_m0 = 0xD2511F53u;
constexpr uint32_t philox_m1 = 0xCD9E8D57u;
constexpr uint32_t philox_w0 = 0x9E3779B9u;
constexpr uint32_t philox_w1 = 0xBB67AE85u;

// The high and low words of a * m in each of the eight lanes.
__attribute__((target("avx2"))) inline void mul_hi_lo(__m256i a, __m256i m, __m256i& hi, __m256i& lo)
{
    const __m256i even = _mm256_mul_epu32(a, m);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), m);
    lo = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    hi = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
}

// Ten Philox rounds on eight counters, one per lane of c0..c3.
__attribute__((target("avx2"))) inline void philox8(__m256i& c0, __m256i& c1, __m256i& c2, __m256i& c3,
                                                  uint32_t k0, uint32_t k1)
{
    const __m256i m0 = _mm256_set1_epi32(static_cast<int>(philox_m0));
    const __m256i m1 = _mm256_set1_epi32(static_cast<int>(philox_m1));
    for (int round = 0; round < 10; ++round) {
        __m256i hi0, lo0, hi1, lo1;
        mul_hi_lo(c0, m0, hi0, lo0);
        mul_hi_lo(c2, m1, hi1, lo1);
        const __m256i n0 = _mm256_xor_si256(_mm256_xor_si256(hi1, c1), _mm256_set1_epi32(static_cast<int>(k0)));
        const __m256i n2 = _mm256_xor_si256(_mm256_xor_si256(hi0, c3), _mm256_set1_epi32(static_cast<int>(k1)));
        c0 = n0;
        c1 = lo1;
        c2 = n2;
        c3 = lo0;
        k0 += philox_w0;
        k1 += philox_w1;
    }
}

// Lane l's four words to out[4l .. 4l + 3], for all eight lanes.
__attribute__((target("avx2"))) inline void store_interleaved(__m256i x0, __m256i x1, __m256i x2, __m256i x3,
                                                            uint32_t* out)
{
    const __m256i a = _mm256_unpacklo_epi32(x0, x1);  // x0[0] x1[0] x0[1] x1[1] | lanes 4, 5
    const __m256i b = _mm256_unpackhi_epi32(x0, x1);  // lanes 2, 3 | 6, 7
    const __m256i c = _mm256_unpacklo_epi32(x2, x3);
    const __m256i d = _mm256_unpackhi_epi32(x2, x3);
    const __m256i l0 = _mm256_unpacklo_epi64(a, c);  // lane 0 | lane 4
    const __m256i l1 = _mm256_unpackhi_epi64(a, c);  // lane 1 | lane 5
    const __m256i l2 = _mm256_unpacklo_epi64(b, d);  // lane 2 | lane 6
    const __m256i l3 = _mm256_unpackhi_epi64(b, d);  // lane 3 | lane 7
    auto* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o + 0, _mm256_permute2x128_si256(l0, l1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(l2, l3, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(l0, l1, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(l2, l3, 0x31));
}

} // namespace

__attribute__((target("avx2"))) void counter_sign_rows_avx2(const CounterSignKey& key, uint64_t first,
                                                          uint32_t rows, uint32_t n_signs, uint32_t* bits)
{
    const size_t row_words = counter_sign_row_words(n_signs);
    const uint32_t outputs = static_cast<uint32_t>((row_words + 3) / 4);
    const uint32_t k0 = static_cast<uint32_t>(key.seed);
    const uint32_t k1 = key.region;
    const __m256i seed_hi = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(key.seed >> 32)));
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    alignas(32) uint32_t tail[32];
    for (uint32_t r = 0; r < rows; ++r) {
        const uint64_t resample = first + r;
        uint32_t* row = bits + static_cast<size_t>(r) * row_words;
        const __m256i lo = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(resample)));
        const __m256i hi = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(resample >> 32)));
        // Eight outputs at a time; the last group's words beyond the row go
        // to a scratch block and only the row's part is copied.
        for (uint32_t j = 0; j < outputs; j += 8) {
            __m256i c0 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(j)), step);
            __m256i c1 = lo, c2 = hi, c3 = seed_hi;
            philox8(c0, c1, c2, c3, k0, k1);
            const size_t at = 4 * static_cast<size_t>(j);
            if (at + 32 <= row_words) {
                store_interleaved(c0, c1, c2, c3, row + at);
            } else {
                store_interleaved(c0, c1, c2, c3, tail);
                for (size_t w = at; w < row_words; ++w)
                    row[w] = tail[w - at];
            }
        }
        if (n_signs % 32 != 0)
            row[row_words - 1] &= (uint32_t{1} << (n_signs % 32)) - 1;
    }
}
#else
#include "core/rng/counter_signs.h"

void counter_sign_rows_avx2(const CounterSignKey& key, uint64_t first, uint32_t rows, uint32_t n_signs,
                            uint32_t* bits)
{
    counter_sign_rows_plain(key, first, rows, n_signs, bits);
}
#endif
