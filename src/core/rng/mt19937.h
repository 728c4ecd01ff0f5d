// A Mersenne Twister (MT19937) of our own, giving the same 32-bit stream as
// the GSL type "mt19937" from the same seed, but a whole block of 624 words
// per twist, so that the resampling draws cost no call through the library
// per value. The twist and the tempering have a scalar form (the reference)
// and an AVX2 form (mt19937_avx2.cpp): a table per level (base/cpu/cpu.h).
#pragma once
#include <cstdint>

#include "base/cpu/cpu.h"

inline constexpr int32_t mt19937_words = 624;

struct Mt19937 {
    alignas(32) uint32_t state[mt19937_words];
    alignas(32) uint32_t out[mt19937_words]; // tempered outputs of the last twist
    int32_t next = mt19937_words;             // next unused index of out
    bool use_avx2 = false;                    // set by mt19937_seed from the CPU
};

// Seeds as GSL does: only the low 32 bits of seed count, and seed 0 stands
// for 4357. Leaves the block empty, so the first output comes from a twist.
void mt19937_seed(Mt19937& g, unsigned long seed);

// Twists g.state into the next block and tempers it into g.out; g.next = 0.
void mt19937_refill(Mt19937& g);

// The next 32-bit output of the stream.
inline uint32_t mt19937_get(Mt19937& g)
{
    if (g.next == mt19937_words)
        mt19937_refill(g);
    return g.out[g.next++];
}

// The two halves of a refill, exposed so that the forms can be compared.
// state and out hold mt19937_words words each.
void mt19937_twist_scalar(uint32_t* state);
void mt19937_temper_scalar(const uint32_t* state, uint32_t* out);

// Whether the level in force (base/cpu/cpu.h) is AVX2: new generators take it.
bool mt19937_use_avx2();

// One level's twist and tempering, as the scalar forms above describe them.
struct Mt19937Kernels {
    void (*twist)(uint32_t* state);
    void (*temper)(const uint32_t* state, uint32_t* out);
};
// The table of level, no higher than the machine has; plain first.
const Mt19937Kernels& mt19937_kernels_at(SimdLevel level);
// The table g refills with: AVX2 where g was seeded at that level
// (use_avx2), else plain.
const Mt19937Kernels& mt19937_kernels_for(const Mt19937& g);
