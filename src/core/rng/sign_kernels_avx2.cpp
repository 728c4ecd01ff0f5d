// The sign kernels on 256-bit vectors (the twist is mt19937_twist_avx2).
// Only this file is compiled for AVX2, and only code with internal linkage
// (plus the entry points) follows the target switch.
#include "core/rng/sign_kernels_simd.h"

#if defined(__x86_64__)
// Every header is read before the target switch.
#include <immintrin.h>

#include "core/rng/sign_kernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

constexpr int32_t N = mt19937_words;

// Bit 31 of each lane: set when the output gives +1.
inline __m256i parity8(const uint32_t* p)
{
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_xor_si256(_mm256_xor_si256(y, _mm256_slli_epi32(y, 4)),
                            _mm256_xor_si256(_mm256_slli_epi32(y, 7), _mm256_slli_epi32(y, 15)));
}

inline uint32_t plus8(const uint32_t* p)
{
    return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(parity8(p))));
}

} // namespace

void sign_block_append_avx2(const uint32_t* state, SignBitSink& s)
{
    static_assert(N % 64 == 48);
    for (int32_t w = 0; w < N / 64; ++w) {
        const uint32_t* p = state + 64 * w;
        uint64_t plus = 0;
        for (int32_t j = 0; j < 8; ++j)
            plus |= static_cast<uint64_t>(plus8(p + 8 * j)) << (8 * j);
        sink_put64(s, ~plus);
    }
    const uint32_t* p = state + 64 * (N / 64);
    uint64_t plus = 0;
    for (int32_t j = 0; j < 6; ++j)
        plus |= static_cast<uint64_t>(plus8(p + 8 * j)) << (8 * j);
    sink_put(s, ~plus & ((uint64_t{1} << 48) - 1), 48);
}

void sign_masks_avx2(const uint32_t* state, size_t count, uint32_t* masks)
{
    const __m256i top = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(masks + i),
                            _mm256_andnot_si256(parity8(state + i), top));
    for (; i < count; ++i)
        masks[i] = sign_bit_of_state(state[i]) << 31;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
