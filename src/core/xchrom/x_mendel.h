// The Mendelian rule on X outside the pseudo-autosomal regions, with the
// codes as allele counts: a male's code is 0 or 1, a female's 0 to 2.
#pragma once
#include <cstdint>

// 1 when a son with code a cannot have a mother with code m (m 0 and a 1,
// or m 2 and a 0), else 0. The father does not enter.
int x_mendel_error_son(int32_t m, int32_t a);

// 1 when a daughter with code x cannot descend from a father with code f
// and a mother with code m: x - f is neither 0 nor 1, or it is 1 with m 0,
// or 0 with m 2. Else 0.
int x_mendel_error_daughter(int32_t f, int32_t m, int32_t x);

// Whether a code is inside the X model for the sex (male 0 or 1, female
// 0 to 2).
bool x_code_valid(int32_t code, bool male);
