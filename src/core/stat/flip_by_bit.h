// A resample's sign applied to one term: x with its sign bit flipped where
// bit l of the sign word is set (exact, so a flipped sum is the sum flipped).
#pragma once
#include <bit>
#include <cstdint>

inline float flip_by_bit(float x, uint32_t word, int32_t l)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(x) ^ (((word >> l) & 1u) << 31));
}
