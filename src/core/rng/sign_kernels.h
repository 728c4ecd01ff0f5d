// The two halves of drawing mt19937 signs straight from the generator's
// state: the twist, and the sign of each output without tempering it.
//
// The sign is the top bit of the tempered output (set: +1, clear: -1). The
// tempering y ^= y >> 11; y ^= (y << 7) & 0x9d2c5680; y ^= (y << 15) &
// 0xefc60000; y ^= y >> 18 is linear over GF(2), and following bit 31 back
// through it gives the parity of bits 31, 27, 24 and 16 of the untempered
// word, which is bit 31 of y ^ (y << 4) ^ (y << 7) ^ (y << 15): three
// shifts, and a movemask gathers 8 (AVX2) or 4 (SSE2) signs at once.
//
// Each kernel has a plain form (the reference), an SSE2 form and an AVX2
// form, all giving the same bits: a table per level (base/cpu/cpu.h); the
// one in force follows simd_level().
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/cpu/cpu.h"
#include "core/rng/mt19937.h"

// 64-bit words holding the 624 sign bits of one block, plus one spare word
// of zeros so that a read of 64 bits from any bit position stays inside.
inline constexpr int32_t sign_block_words = (mt19937_words + 63) / 64 + 1;

// The kernel for g: the level in force, no higher than AVX2 where g was
// told to keep off it (use_avx2 false).
SimdLevel sign_kernel_for(const Mt19937& g);

struct SignBitSink;

// One level's kernels, as the *_with functions below describe them.
struct SignKernels {
    void (*twist)(uint32_t* state);
    void (*block_append)(const uint32_t* state, SignBitSink& s);
    void (*masks)(const uint32_t* state, size_t count, uint32_t* masks);
    void (*temper)(const uint32_t* state, uint32_t* out);
};
// The table of level, no higher than the machine has; plain first.
const SignKernels& sign_kernels_at(SimdLevel level);

// Preconditions for the rest: simd_level_available(k).

// Twists state into the next block, as mt19937_twist_scalar does.
void sign_twist_with(SimdLevel k, uint32_t* state);

// Bits packed into memory in order, low bits first, 64 at a time; up to 63
// wait in acc. On a little-endian machine the bytes are those of 32-bit
// (and 64-bit) words with bit i % 32 of word i / 32 holding bit i.
struct SignBitSink {
    unsigned char* dst;
    uint64_t acc = 0;  // pending bits, nothing above the fill
    uint32_t fill = 0; // how many, below 64
};
static_assert(std::endian::native == std::endian::little);

inline void sink_put64(SignBitSink& s, uint64_t v)
{
    const uint64_t w = s.acc | (v << s.fill);
    std::memcpy(s.dst, &w, sizeof w);
    s.dst += sizeof w;
    s.acc = s.fill == 0 ? 0 : v >> (64 - s.fill);
}

// v holds k < 64 bits, nothing above them.
inline void sink_put(SignBitSink& s, uint64_t v, uint32_t k)
{
    const uint32_t total = s.fill + k;
    if (total < 64) {
        s.acc |= v << s.fill;
        s.fill = total;
        return;
    }
    // Here s.fill >= 1, as k < 64.
    const uint64_t w = s.acc | (v << s.fill);
    std::memcpy(s.dst, &w, sizeof w);
    s.dst += sizeof w;
    s.acc = v >> (64 - s.fill);
    s.fill = total - 64;
}

// Writes the pending bits as whole 32-bit words, the unused high bits 0.
inline void sink_finish(SignBitSink& s)
{
    // Nothing pending: dst may be null (no signs were asked for).
    if (s.fill == 0)
        return;
    const size_t bytes = s.fill <= 32 ? 4 : 8;
    std::memcpy(s.dst, &s.acc, bytes);
    s.dst += bytes;
    s.acc = 0;
    s.fill = 0;
}

// Appends the 624 signs of the block whose untempered words are
// state[0 .. 623] to s, a bit set for -1.
void sign_block_append_with(SimdLevel k, const uint32_t* state, SignBitSink& s);

// The same signs into bits: bit i (bits[i / 64] >> (i % 64)) for output i;
// the bits past 623, up to the end of the spare word, are 0. bits holds
// sign_block_words.
void sign_block_bits_with(SimdLevel k, const uint32_t* state, uint64_t* bits);

// masks[i] = 0x80000000 when the output of untempered word state[i] gives
// -1, else 0, for i < count.
void sign_masks_with(SimdLevel k, const uint32_t* state, size_t count, uint32_t* masks);

// The tempered outputs of a block, as mt19937_temper_scalar gives them.
void sign_temper_with(SimdLevel k, const uint32_t* state, uint32_t* out);

// The sign of one untempered word by the parity rule: 1 for -1.
inline uint32_t sign_bit_of_state(uint32_t y)
{
    return ~(y ^ (y << 4) ^ (y << 7) ^ (y << 15)) >> 31;
}
