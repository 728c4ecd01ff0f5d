// Exact sign-flip p-values by enumeration of the 2^(k-1) sign patterns of a
// test's k informative units (exact_units.h): p = P(Q >= q_obs) under the
// sign-flip law, ties counted, q_obs being the pattern with every sign +.
//
// The patterns are visited in Gray-code order: pattern i has the signs of
// g(i) = i ^ (i >> 1), bit j set when unit j + 1 is negative (unit 0 stays
// +). Step i flips one unit, so the fast path moves each per-variant sum by
// that unit's entries alone; the clear loop forms every sum afresh. The
// sums are exact integers, so both give the same statistic bits pattern by
// pattern; the statistic from the sums is formed the same way in both
// (exact_pattern_vc).
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "core/exact/exact_units.h"

// --exact-max: enumerate up to this many informative units (2^(k-1) patterns).
inline constexpr int32_t exact_max_default = 20;
inline constexpr int32_t exact_max_limit = 26;

// Two values of a statistic are the same pattern value when they agree to
// this relative size: the rounding of a sum of squares in another column
// order, never a real difference.
inline constexpr double exact_tie = 1e-12;

inline bool exact_at_least(double q, double q_obs)
{
    return q >= q_obs - exact_tie * q_obs;
}

// Two values of the variance component that are one pattern value.
inline bool exact_same_value(double a, double b)
{
    return std::fabs(a - b) <= exact_tie * std::fmax(std::fabs(a), std::fabs(b));
}

struct ExactTail {
    double p = std::numeric_limits<double>::quiet_NaN();  // NaN: not enumerated
    bool degenerate = false;  // the statistic cannot change under flips
};

// The variance component of the sums s (fixed point, u.shared of them).
inline double exact_pattern_vc(const ExactUnits& u, const int64_t* s)
{
    double q = u.constant;
    for (int32_t c = 0; c < u.shared; ++c) {
        const double d = static_cast<double>(s[c]);
        q += u.w2[static_cast<size_t>(c)] * (d * d);
    }
    return q;
}

// Degenerate (NaN, degenerate true) with fewer than two units that move the
// statistic, or (vc) no variant shared by two units, whatever max_units
// says, or when every pattern gives the observed value; else not
// enumerated (NaN) when u.k > max_units or a contribution is not finite.
ExactTail exact_vc(const ExactUnits& u, int32_t max_units);
ExactTail exact_burden(const ExactUnits& u, int32_t max_units);

// The clear loops the fast ones are tested against.
ExactTail exact_vc_plain(const ExactUnits& u, int32_t max_units);
ExactTail exact_burden_plain(const ExactUnits& u, int32_t max_units);

// For each value q[i] on the natural scale, the patterns whose variance
// component is at least q[i] (ties as exact_at_least counts them), by one
// Gray-code pass that keeps nothing per pattern: for laws too large to
// hold (the tail studies go to 2^31 patterns).
void exact_vc_tail_counts(const ExactUnits& u, std::span<const double> q,
                          std::span<uint64_t> at_least);

// Every pattern's statistics in Gray-code order, on the natural scale
// (fixed point undone): q_vc and q_burden, 2^(k-1) each.
void exact_pattern_values(const ExactUnits& u, std::vector<double>& q_vc,
                          std::vector<double>& q_burden);
