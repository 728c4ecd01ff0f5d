// The sign kernels on 128-bit vectors: the x86-64 baseline. The twist
// takes four words at a time in the order of the scalar one.
#include "core/rng/sign_kernels_simd.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include "core/rng/sign_kernels.h"

namespace {

constexpr int32_t N = mt19937_words;
constexpr int32_t M = 397;

inline uint32_t twist_word(uint32_t wi, uint32_t wi1, uint32_t wm)
{
    const uint32_t y = (wi & 0x80000000u) | (wi1 & 0x7fffffffu);
    return wm ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
}

// Words i..i+3 from the old words i..i+4 and the four `off` places on; all
// loads come before the store.
inline void twist4(uint32_t* mt, int32_t i, int32_t off)
{
    const __m128i upper = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    const __m128i lower = _mm_set1_epi32(0x7fffffff);
    const __m128i a = _mm_set1_epi32(static_cast<int32_t>(0x9908b0dfu));
    const __m128i wi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + i));
    const __m128i wi1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + i + 1));
    const __m128i wm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + i + off));
    const __m128i y = _mm_or_si128(_mm_and_si128(wi, upper), _mm_and_si128(wi1, lower));
    const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(y, 31), 31);
    const __m128i r =
        _mm_xor_si128(_mm_xor_si128(wm, _mm_srli_epi32(y, 1)), _mm_and_si128(odd, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mt + i), r);
}

// Bit 31 of each lane: set when the output gives +1.
inline __m128i parity4(const uint32_t* p)
{
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_xor_si128(_mm_xor_si128(y, _mm_slli_epi32(y, 4)),
                         _mm_xor_si128(_mm_slli_epi32(y, 7), _mm_slli_epi32(y, 15)));
}

inline uint32_t plus4(const uint32_t* p)
{
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(parity4(p))));
}

} // namespace

// This and sign_masks_sse2 start on a 64-byte line: moving the AVX2 twist
// into a file of its own shifted both by 16 bytes and the draws of this
// level took an eighth longer (a layout accident, as mt19937_temper_avx2's).
__attribute__((aligned(64))) void sign_twist_sse2(uint32_t* mt)
{
    // As the AVX2 twist: partners still old, then wrapped round and new; a
    // vector never straddles the two nor reads word N.
    int32_t i = 0;
    for (; i + 4 <= N - M; i += 4)
        twist4(mt, i, M);
    for (; i < N - M; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M]);
    for (; i + 4 <= N - 1; i += 4)
        twist4(mt, i, M - N);
    for (; i < N - 1; ++i)
        mt[i] = twist_word(mt[i], mt[i + 1], mt[i + M - N]);
    mt[N - 1] = twist_word(mt[N - 1], mt[0], mt[M - 1]);
}

void sign_block_append_sse2(const uint32_t* state, SignBitSink& s)
{
    static_assert(N % 64 == 48);
    for (int32_t w = 0; w < N / 64; ++w) {
        const uint32_t* p = state + 64 * w;
        uint64_t plus = 0;
        for (int32_t j = 0; j < 16; ++j)
            plus |= static_cast<uint64_t>(plus4(p + 4 * j)) << (4 * j);
        sink_put64(s, ~plus);
    }
    const uint32_t* p = state + 64 * (N / 64);
    uint64_t plus = 0;
    for (int32_t j = 0; j < 12; ++j)
        plus |= static_cast<uint64_t>(plus4(p + 4 * j)) << (4 * j);
    sink_put(s, ~plus & ((uint64_t{1} << 48) - 1), 48);
}

__attribute__((aligned(64))) void sign_masks_sse2(const uint32_t* state, size_t count,
                                                  uint32_t* masks)
{
    const __m128i top = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(masks + i),
                         _mm_andnot_si128(parity4(state + i), top));
    for (; i < count; ++i)
        masks[i] = sign_bit_of_state(state[i]) << 31;
}

#endif
