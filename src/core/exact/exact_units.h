// A test's informative units as the enumeration of their sign patterns reads
// them. Only units (trios) with a non-zero contribution a_tc = r_t G[t][c]
// at some selected variant move a statistic under sign flips; the others
// are left out, and every statistic is invariant under flipping all signs
// at once, so 2^(k-1) patterns of k units give the whole law.
//
// The contributions are held in fixed point (one binary scale per
// statistic, the largest at 2^56), so that the per-variant sums
// S_c = sum_t s_t a_tc are exact integers: any order of summation, and any
// path through the patterns, gives the same bits.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/analytic/region_matrix.h"

struct ExactUnits {
    int32_t k = 0;                // informative units
    // Variance component: Q = constant + sum over shared columns of
    // w2[c] S_c^2, S_c over the units' fixed-point entries. A column carried
    // by one unit only adds the same w_c^2 a^2 to every pattern (constant).
    int32_t shared = 0;               // columns carried by two units or more
    double constant = 0.0;
    std::vector<double> w2;           // per shared column: w_c^2
    std::vector<int64_t> obs_sum;     // per shared column: S_c with every sign +
    std::vector<int32_t> unit_start;  // k + 1 offsets into col and value
    std::vector<int32_t> col;         // shared column of each entry
    std::vector<int64_t> value;       // its fixed-point a_tc
    int vc_exponent = 0;              // a_tc = value * 2^-vc_exponent
    // Burden: B = sum_t s_t b_t, b_t = sum_c w_c a_tc in fixed point.
    std::vector<int64_t> burden;      // per unit
    int burden_exponent = 0;
    int32_t burden_units = 0;         // units with b_t != 0
    bool finite = true;               // every contribution finite
};

// The units of a test from its residual lists, the phenotypes, centre and
// the m weights; or, when products has one value per entry of g (families:
// a family's sum of r_t G[t][c]), from those contributions. Entries of one
// unit may appear in any column order.
void exact_units(const RegionMatrix& g, std::span<const float> weight, std::span<const float> pheno,
                 float centre, std::span<const double> products, ExactUnits& u,
                 std::vector<int32_t>& index_scratch);
