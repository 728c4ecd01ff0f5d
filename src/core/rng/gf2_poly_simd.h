// The PCLMULQDQ entry points of the carry-less products (gf2_poly_pclmul.cpp),
// which only the table in gf2_poly.cpp names. Preconditions: the processor
// has pclmul and SSE4.1; arguments as the table's (gf2_poly.h).
#pragma once
#include <cstdint>

#if defined(__x86_64__)
void gf2_mul_words_pclmul(const uint64_t* a, int32_t na, const uint64_t* b, int32_t nb,
                          int32_t lo, int32_t hi, uint64_t* out);
void gf2_square_pclmul(const uint64_t* a, int32_t n, uint64_t* out);
#endif
