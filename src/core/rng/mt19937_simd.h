// What the plain and the AVX2 forms of the twist share (mt19937.cpp,
// mt19937_avx2.cpp), and the AVX2 entry points, which only the kernel
// tables name.
#pragma once
#include <cstdint>

#include "core/rng/mt19937.h"

namespace mt19937_twist {

inline constexpr int32_t N = mt19937_words;
inline constexpr int32_t M = 397;
inline constexpr uint32_t matrix_a = 0x9908b0dfu;
inline constexpr uint32_t upper_mask = 0x80000000u;
inline constexpr uint32_t lower_mask = 0x7fffffffu;

// New word i from the old word i, the old word i+1 (its low 31 bits) and the
// word M places on, which is already new once i + M wraps past the end.
inline uint32_t twist_word(uint32_t wi, uint32_t wi1, uint32_t wm)
{
    const uint32_t y = (wi & upper_mask) | (wi1 & lower_mask);
    return wm ^ (y >> 1) ^ ((y & 1u) ? matrix_a : 0u);
}

} // namespace mt19937_twist

#if defined(__x86_64__)
// Preconditions: the processor has AVX2; same results as the scalar forms.
void mt19937_twist_avx2(uint32_t* state);
void mt19937_temper_avx2(const uint32_t* state, uint32_t* out);
#endif
