// The resampling signs, drawn so that they are exactly those of the
// reference loop, 2 * gsl_ran_binomial(r, 0.5, 1) - 1 per trio, resample by
// resample, but at a fraction of its cost.
//
// gsl_ran_binomial(r, 0.5, 1) takes one gsl_rng_uniform(r) and gives 1
// exactly when it is at least 0.5. For the type mt19937 that uniform is the
// 32-bit output over 2^32, so the sign is +1 exactly when the output's top
// bit is set, and the outputs can come from our own copy of the generator.
// Both facts are checked on clones of the run's generator at start; where a
// check fails, the draws go through the library as the reference does.
#pragma once
#include <cstdint>
#include <vector>

#include <gsl/gsl_rng.h>

#include "core/rng/mt19937.h"
#include "core/rng/mt19937_jump.h"

enum class SignPath : uint8_t {
    own_mt19937, // our own generator, one block of outputs at a time
    uniform,     // gsl_rng_uniform(r) >= 0.5 per draw
    binomial,    // gsl_ran_binomial(r, 0.5, 1) per draw, as the reference
    feed,        // signs drawn earlier by draw_sign_bits, read in order
};

struct SignSource {
    gsl_rng* r = nullptr;
    SignPath path = SignPath::binomial;
    Mt19937 own;                   // used on the own path only
    const Mt19937Jumper* jumper = nullptr; // own path: far moves jump (shared, read-only)
    std::vector<uint32_t> scratch; // own and feed paths, lanes > 1: n * lanes draws in draw order
    const uint32_t* feed = nullptr; // feed path: one bit per draw, set for -1
    uint64_t feed_next = 0;         // feed path: index of the next unused bit
};

// Prepares drawing from the run's generator r. seed is the seed r was set
// up with: gsl_rng_default_seed after gsl_rng_env_setup and gsl_rng_alloc,
// or what was given to gsl_rng_set. Takes the own path when r's type is
// mt19937 and our generator, seeded with seed, reproduces the first outputs
// and the first signs of clones of r; so r should not have been drawn from
// yet, or the checks fail and the slower generic path is taken (still
// exact). On the own path r itself is not advanced afterwards: every later
// draw of the run must go through s.
void init_sign_source(SignSource& s, gsl_rng* r, unsigned long seed);

bool uses_own_generator(const SignSource& s);

// Draws the signs of `lanes` consecutive resamples of n trios, in the
// reference order (resample by resample, trio by trio), consuming exactly
// lanes * n draws. masks[t * lanes + l] is 0 when resample l flips trio t to
// +1 and 0x80000000u when to -1, so that XOR with a float's bits applies the
// sign. Preconditions: init_sign_source(s, ...) done; n, lanes >= 0; masks
// holds n * lanes words.
void draw_sign_masks(SignSource& s, int32_t n, int32_t lanes, uint32_t* masks);

// Lets advance_signs jump on the own path; j must outlive s and its copies.
void use_jumps(SignSource& s, const Mt19937Jumper& j);

// Moves s forward by `draws` signs, as if they had been drawn and thrown
// away. The own path jumps when use_jumps was called, else steps; the
// library paths draw them (the generic types have no jump).
void advance_signs(SignSource& s, uint64_t draws);

// The same for the reference loop, which draws from r through the binomial.
void advance_plain(gsl_rng* r, uint64_t draws);

// Draws the next count signs of s in stream order as bits: bit i % 32 of
// bits[i / 32] is set when draw i gives -1 (unused high bits of the last
// word are 0). On the own path the signs come from the untempered state,
// 8 (AVX2) or 4 (SSE2) at a time, at about the cost of the twist alone
// (mt19937_signs.h); elsewhere it lets one thread draw a generic type's
// stream for others.
void draw_sign_bits(SignSource& s, uint64_t count, uint32_t* bits);

// The same signs and bits, on the own path one tempered output at a time:
// the reference that draw_sign_bits is tested and measured against.
void draw_sign_bits_plain(SignSource& s, uint64_t count, uint32_t* bits);

// Makes s read its signs from bits (as written by draw_sign_bits), from the
// first one on; bits must outlive the draws. Draws past the end are the
// caller's fault.
void feed_sign_bits(SignSource& s, const uint32_t* bits);
