// The AVX2 forms of the twist and the tempering (mt19937.h): eight words at
// once, the same words as the scalar forms.
#include "core/rng/mt19937_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

using namespace mt19937_twist;

namespace {

// Words i..i+7 at once; the loads of i+1..i+8 and of the word `off` places
// on must come before the store, as in the scalar order.
__attribute__((target("avx2"))) inline void twist8(uint32_t* mt, int32_t i, int32_t off)
{
    const __m256i upper = _mm256_set1_epi32(static_cast<int32_t>(upper_mask));
    const __m256i lower = _mm256_set1_epi32(static_cast<int32_t>(lower_mask));
    const __m256i a = _mm256_set1_epi32(static_cast<int32_t>(matrix_a));
    const __m256i wi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i));
    const __m256i wi1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i + 1));
    const __m256i wm = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i + off));
    const __m256i y = _mm256_or_si256(_mm256_and_si256(wi, upper), _mm256_and_si256(wi1, lower));
    // All ones where the low bit of y is set.
    const __m256i odd = _mm256_srai_epi32(_mm256_slli_epi32(y, 31), 31);
    const __m256i r = _mm256_xor_si256(_mm256_xor_si256(wm, _mm256_srli_epi32(y, 1)),
                                       _mm256_and_si256(odd, a));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(mt + i), r);
}

} // namespace

__attribute__((target("avx2"))) void mt19937_twist_avx2(uint32_t* mt)
{
    // The words whose partner M places on is still old, then those whose
    // partner has wrapped round and is new; a vector never straddles the two.
    int32_t i = 0;
    for (; i + 8 <= N - M; i += 8)
        twist8(mt, i, M);
    for (; i < N - M; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M]);
    // The last vector must not read word N (one past the end) as word i + 8.
    for (; i + 8 <= N - 1; i += 8)
        twist8(mt, i, M - N);
    for (; i < N - 1; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M - N]);
    mt[N - 1] = twist_word(mt[N - 1], mt[0], mt[M - 1]);
}

// Started on a 64-byte line: its loop is short, and where the code before it
// left it on a 16-byte start a resampling-bound run spent a fifth longer
// here (a layout accident, measured with perf).
__attribute__((target("avx2"), aligned(64))) void mt19937_temper_avx2(const uint32_t* state,
                                                                   uint32_t* out)
{
    static_assert(N % 8 == 0);
    const __m256i b = _mm256_set1_epi32(static_cast<int32_t>(0x9d2c5680u));
    const __m256i c = _mm256_set1_epi32(static_cast<int32_t>(0xefc60000u));
    for (int32_t i = 0; i < N; i += 8) {
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state + i));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 7), b));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 15), c));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), y);
    }
}

#endif
