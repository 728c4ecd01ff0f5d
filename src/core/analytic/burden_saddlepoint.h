// The burden statistic's tail under sign flips: B = sum_t s_t b_t, s_t
// independent +-1, has the cumulant generating function
// K(s) = sum_t log cosh(s b_t). The Lugannani-Rice formula on K gives
// P(B >= x) far into the tail; Daniels' second-order term corrects it
// where it is small.
// Two-sided, for the statistic B^2: P(B^2 >= q) = 2 P(B >= sqrt q).
#pragma once
#include <span>

struct BurdenTail {
    double p = 0.0;
    bool saddlepoint = false;  // false: the normal tail (no saddlepoint)
};

// b: the trios' burden scores (zeros allowed); q >= 0 the observed B^2.
// Falls back to the normal tail 2 (1 - Phi(sqrt(q / V))), V = sum b^2,
// where the saddlepoint equation K'(s) = sqrt q has no solution (at or
// beyond the largest value sum |b_t|) or the point is too close to the
// centre for the formula's two terms to keep their digits.
// second_order: add Daniels' term where it is within half the first-order
// tail (beyond that it is no longer a correction).
BurdenTail burden_saddlepoint_tail(std::span<const double> b, double q, bool second_order = true);
