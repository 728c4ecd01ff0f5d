// The exact p of the optimal mix: over the 2^(k-1) sign patterns, each
// rho's statistic Q_rho = (1 - rho) Q_vc + rho Q_burden (rho over the grid
// given: core/omnibus/skato.h's) gets its exact p-value in every pattern;
// the observed minimum over rho is then calibrated over the same patterns:
// p = P(min_rho p_rho <= observed min_rho p_rho).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/exact/exact_tail.h"
#include "core/exact/exact_units.h"

// Each rho ranks every pattern (a sort and a search per pattern, about
// 1 us a pattern for the eight): up to 2^11 patterns (12 units, 1.5 ms a
// test), whatever --exact-max says; 16 units took 35 ms a test, and a null
// study of 300 trios, whose tests mostly have 10 to 20, ran 13 times as
// long.
inline constexpr int32_t exact_skato_limit = 12;

struct ExactSkatoScratch {
    std::vector<double> vc, burden, mix, sorted, min_p;
};

struct ExactSkato {
    ExactTail tail;
    float best_rho = 0.0f;  // the rho of the observed minimum (the first of equal ones)
};

ExactSkato exact_skato(const ExactUnits& u, int32_t max_units, std::span<const float> rho,
                       ExactSkatoScratch& s);
