// Mendelian inconsistency rule and the per-trio classification that quality
// control applies while the pedigree is read.
#pragma once
#include <cstdint>

// 1 when an offspring with code x cannot descend from parents with codes p1
// and p2, else 0. Codes outside 0 to 2 match no rule except through a parent
// code of 0 or 2.
int mendel_error(int32_t p1, int32_t p2, int32_t x);

// Classifies one trio at every variant. A trio whose code sum exceeds 8 is
// missing: cleared and not counted. Otherwise it is complete (counted in
// complete[q]); an inconsistent one is cleared and counted in errors[q].
// A complete, consistent trio with a code outside 0 to 2 has no value in the
// transmission model: the function stops there, returns false and sets
// bad_variant (0-based). Preconditions: all arrays hold n_variants entries.
bool classify_trio(const int32_t* x, const int32_t* p1, const int32_t* p2, int32_t n_variants,
                   uint8_t* state_row, int32_t* complete, int32_t* errors,
                   int32_t& bad_variant);
