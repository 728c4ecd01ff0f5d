// Signs drawn from our mt19937 without tempering its outputs: the twist
// stays, and each output's sign comes from its untempered word by the
// parity rule of sign_kernels.h. The stream is that of mt19937_get, one
// draw per output: -1 when the output's top bit is clear (a uniform below
// one half), +1 when it is set.
//
// A call may start and end anywhere in a block of 624. When it ends inside
// a block it has twisted into, it tempers that block once, so g.out stays
// the tempering of g.state and mt19937_get, the jumps and the other sign
// forms can go on from there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/rng/mt19937.h"
#include "core/rng/sign_kernels.h"

// The next count signs of g as bits: bit i % 32 of bits[i / 32] set when
// draw i gives -1; the unused high bits of the last word are 0. bits holds
// (count + 31) / 32 words.
void mt19937_sign_bits(Mt19937& g, SimdLevel k, uint64_t count, uint32_t* bits);

// The next count signs of g as masks: masks[i] = 0x80000000 when draw i
// gives -1, else 0.
void mt19937_sign_masks(Mt19937& g, SimdLevel k, size_t count, uint32_t* masks);

// The reference for both: mt19937_get and its top bit, one draw at a time.
void mt19937_sign_bits_plain(Mt19937& g, uint64_t count, uint32_t* bits);
