// Polynomials over GF(2) of a few tens of thousands of terms, as the jump
// ahead of the generator needs them: carry-less products (PCLMULQDQ where
// the processor has it, a portable form otherwise), reduction modulo a fixed
// polynomial by Barrett's method, and the minimal polynomial of a bit
// sequence by Berlekamp-Massey.
//
// A polynomial is an array of 64-bit words, little-endian: bit i % 64 of
// word i / 64 is the coefficient of t^i.
#pragma once
#include <cstdint>
#include <vector>

#include "base/cpu/cpu.h"

// One level's carry-less products, as gf2_mul_words (na, nb >= 1, out
// already cleared) and gf2_square describe them: the portable forms, or the
// PCLMULQDQ ones (gf2_poly_pclmul.cpp) at a level that lets a kernel use
// pclmul (base/cpu/cpu.h).
struct Gf2Kernels {
    void (*mul_words)(const uint64_t* a, int32_t na, const uint64_t* b, int32_t nb, int32_t lo,
                      int32_t hi, uint64_t* out);
    void (*square)(const uint64_t* a, int32_t n, uint64_t* out);
};
// The table of level, no higher than the machine has; plain is portable.
const Gf2Kernels& gf2_kernels_at(SimdLevel level);

// Whether the level in force lets the products use pclmul.
bool gf2_use_pclmul();

// Words [lo, hi) of the product of a (na words) and b (nb words), written to
// out[0 .. hi - lo); words past the end of the product are 0. Preconditions:
// 0 <= lo <= hi; use_pclmul only where cpu_features().pclmul.
void gf2_mul_words(const uint64_t* a, int32_t na, const uint64_t* b, int32_t nb, int32_t lo,
                   int32_t hi, uint64_t* out, bool use_pclmul);

// The square of a (n words) into out (2 n words).
void gf2_square(const uint64_t* a, int32_t n, uint64_t* out, bool use_pclmul);

// A fixed modulus P of degree d >= 1 with what Barrett's reduction needs.
struct Gf2Modulus {
    int32_t degree = 0;      // d
    int32_t words = 0;       // words of a residue (degree < d): ceil(d / 64)
    std::vector<uint64_t> p; // P, words + 1 words
    std::vector<uint64_t> mu; // floor(t^(2d) / P), words + 1 words
    bool use_pclmul = false;  // set from the CPU by gf2_modulus_init
};

// p holds the coefficients of P, bit `degree` set and none above it.
void gf2_modulus_init(Gf2Modulus& m, const std::vector<uint64_t>& p, int32_t degree);

// r = c mod P for c of degree < 2d given in 2 * m.words words; r holds
// m.words words. c and r may not overlap.
void gf2_mod_reduce(const Gf2Modulus& m, const uint64_t* c, uint64_t* r);

// a = a^2 mod P, a = a * t mod P and r = a * b mod P, on residues of
// m.words words.
void gf2_mod_square(const Gf2Modulus& m, uint64_t* a);
void gf2_mod_mul_t(const Gf2Modulus& m, uint64_t* a);
void gf2_mod_mul(const Gf2Modulus& m, const uint64_t* a, const uint64_t* b, uint64_t* r);

// t^e mod P (e may exceed 64 bits), into r (m.words words): square and
// multiply by t, from the top bit of e.
void gf2_mod_pow_t(const Gf2Modulus& m, unsigned __int128 e, uint64_t* r);

struct Gf2Recurrence {
    int32_t degree = 0;         // L
    std::vector<uint64_t> poly; // P, bit L set
};

// The characteristic polynomial P(t) = t^L + c_1 t^(L-1) + ... + c_L of the
// shortest linear recurrence s_n = c_1 s_(n-1) + ... + c_L s_(n-L) that the
// bits s (one per byte, 0 or 1) satisfy. Given 2 L bits or more of a linear
// function of a linear generator whose minimal polynomial is irreducible of
// degree L, it is that minimal polynomial.
Gf2Recurrence gf2_berlekamp_massey(const std::vector<uint8_t>& s);
