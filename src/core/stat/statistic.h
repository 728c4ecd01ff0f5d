// get_kelvo_stat_fast: the region score statistic over a residual matrix G
// (n trios by m selected variants, trio-major) in its reference form, despite
// "fast" in its name: every product and sum in single precision, in the
// order written; the fast resampling kernels are tested against it byte for
// byte.
#pragma once
#include <cstdint>

// ro 0: sum over c of w_c^2 (sum over t of r_t G[t][c])^2.
// ro 1: (sum over t of r_t sum over c of w_c G[t][c])^2.
// With r_t = pheno[t] - centre. Any other ro hands back centre.
float get_kelvo_stat_fast(const float* G, const float* pheno, const float* weight, int32_t n,
                          int32_t m, float centre, int32_t ro);
