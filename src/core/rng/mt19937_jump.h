// Moving our Mersenne Twister forward by any number of outputs at a small
// fixed cost, so that pieces of the resampling can start at known offsets
// of the one stream.
//
// The generator is linear over GF(2): one output step is a matrix A on the
// 624 state words, and its characteristic polynomial P has degree 19937.
// Stepping k times is A^k = g(A) with g = t^k mod P, a polynomial of degree
// below 19937, got by squaring modulo P (carry-less products); g(A) is then
// applied to the state by Horner's rule, a step per coefficient and an
// addition of 624 words per run of up to 8 coefficients (Haramoto,
// Matsumoto, Nishimura, Panneton and L'Ecuyer, 2008). P is recovered once
// per run from the generator's own output by Berlekamp-Massey, so no table
// has to be trusted.
#pragma once
#include <cstdint>
#include <vector>

#include "core/rng/gf2_poly.h"
#include "core/rng/mt19937.h"

inline constexpr int32_t mt19937_degree = 19937;

// Up to this many blocks of 624 outputs a jump twists them one by one (about
// 0.2 us a block with AVX2), as that is then cheaper than the polynomial;
// for a prepared stride, which costs less per jump, up to fewer.
inline constexpr uint64_t mt19937_jump_twist_blocks = 4000;
inline constexpr uint64_t mt19937_stride_twist_blocks = 1600;

// Built once per run; read-only afterwards, so threads may share one.
struct Mt19937Jumper {
    Gf2Modulus charpoly; // P, with what squaring modulo P needs
};

// Recovers P; about 10 ms. False only if the recurrence of our generator's
// output is not of degree 19937, that is if the generator is broken; j must
// not be used then.
bool mt19937_jumper_init(Mt19937Jumper& j);

// Afterwards g gives what it would have given after `count` more calls of
// mt19937_get: wherever g is in its block, seeded but not yet drawn from
// included. g stays a valid generator (same use_avx2). A few milliseconds
// at most; j may be shared by threads jumping generators of their own.
void mt19937_jump(const Mt19937Jumper& j, Mt19937& g, uint64_t count);

// A jump by one fixed count, prepared once (as long as one jump) so that
// repeating it costs only the application to the state, under half a
// millisecond (for pieces of equal length). Read-only once made.
struct Mt19937Stride {
    uint64_t count = 0;
    uint64_t blocks = 0;         // whole blocks of 624 outputs in count
    std::vector<uint64_t> poly;  // t^(624 blocks) mod P; empty when blocks are stepped
};

void mt19937_stride_init(const Mt19937Jumper& j, Mt19937Stride& s, uint64_t count);

// Same as mt19937_jump(j, g, s.count).
void mt19937_jump(const Mt19937Stride& s, Mt19937& g);
