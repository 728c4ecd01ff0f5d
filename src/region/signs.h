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

#include "region/mt19937.h"

enum class SignPath : uint8_t {
    own_mt19937, // our own generator, one block of outputs at a time
    uniform,     // gsl_rng_uniform(r) >= 0.5 per draw
    binomial,    // gsl_ran_binomial(r, 0.5, 1) per draw, as the reference
};

struct SignSource {
    gsl_rng* r = nullptr;
    SignPath path = SignPath::binomial;
    Mt19937 own;                   // used on the own path only
    std::vector<uint32_t> scratch; // own path, lanes > 1: n * lanes draws in draw order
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

// Moves s forward by `draws` signs, as if they had been drawn and thrown
// away. The library paths draw them (the generic types have no jump).
void advance_signs(SignSource& s, uint64_t draws);

// The same for the reference loop, which draws from r through the binomial.
void advance_plain(gsl_rng* r, uint64_t draws);
