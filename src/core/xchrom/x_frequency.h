// The parental allele frequency on X outside the pseudo-autosomal regions:
// three parental X chromosomes per trio (the father's one, the mother's
// two) in place of four. Every trio counts in the denominator, also one
// that was cleared or is not tested on X, as on the autosomes.
#pragma once
#include <cstdint>

// (count + 1) / (3n + 1) in double precision, stored as a 32-bit float;
// count is the single-precision sum of the fathers' and mothers' codes.
float x_parental_frequency(float count, int32_t n);
