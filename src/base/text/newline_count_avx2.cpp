// The AVX2 form of count_newlines: 64 bytes a round.
#include "base/text/newline_count_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

// Works as count_newlines_sse2 does, on wider lanes. The target attribute allows AVX2 in this
// function alone, so it may be called only on a CPU that has AVX2.
__attribute__((target("avx2"))) size_t count_newlines_avx2(const unsigned char* p, size_t len)
{
    const __m256i nl = _mm256_set1_epi8('\n');
    size_t c = 0;
    size_t i = 0;
    // Two accumulators a round, so each may take 255 rounds of 32 bytes.
    while (len - i >= 64) {
        size_t rounds = (len - i) / 64;
        if (rounds > lane_rounds)
            rounds = lane_rounds;
        __m256i acc0 = _mm256_setzero_si256();
        __m256i acc1 = _mm256_setzero_si256();
        for (size_t r = 0; r < rounds; ++r, i += 64) {
            __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
            acc0 = _mm256_sub_epi8(acc0, _mm256_cmpeq_epi8(v0, nl));
            acc1 = _mm256_sub_epi8(acc1, _mm256_cmpeq_epi8(v1, nl));
        }
        // Each of the four 64-bit sums per accumulator is at most 8 * 255 = 2040; they are added,
        // then folded to two and to one.
        __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(acc0, _mm256_setzero_si256()),
                                        _mm256_sad_epu8(acc1, _mm256_setzero_si256()));
        __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums),
                                     _mm256_extracti128_si256(sums, 1));
        c += static_cast<size_t>(_mm_cvtsi128_si64(half)) +
             static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
    }
    // Fewer than 64 bytes are left. Of 100 bytes, 64 are counted above, 32 by the SSE2 loop and 4
    // by the plain one.
    return c + count_newlines_sse2(p + i, len - i);
}

#endif
