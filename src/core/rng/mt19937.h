// A Mersenne Twister (MT19937) of our own, giving the same 32-bit stream as
// the GSL type "mt19937" from the same seed, but a whole block of 624 words
// per twist, so that the resampling draws cost no call through the library
// per value. The twist and the tempering have a scalar form (the reference)
// and an AVX2 form, chosen at run time.
#pragma once
#include <cstdint>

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
// Preconditions: the processor has AVX2; same results as the scalar forms.
void mt19937_twist_avx2(uint32_t* state);
void mt19937_temper_avx2(const uint32_t* state, uint32_t* out);
