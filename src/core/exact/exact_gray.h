// The Gray-code walk through a test's 2^(k-1) sign patterns (exact_tail.h
// says the order): pattern i has the signs of g(i) = i ^ (i >> 1), bit j set
// when unit j + 1 is negative (unit 0 stays +), and step i flips the one
// unit countr_zero(i) + 1, moving the fixed-point sums by its entries only.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/exact/exact_tail.h"
#include "core/exact/exact_units.h"

// The sign of unit t (0-based) in the pattern with Gray bits g.
inline bool exact_negative(uint64_t g, int32_t t)
{
    return t > 0 && ((g >> (t - 1)) & 1u) != 0;
}

// Moves the per-variant sums s from the pattern before step i to pattern i;
// returns the unit flipped.
inline int32_t exact_gray_step(const ExactUnits& u, uint64_t i, int64_t* s)
{
    const int32_t t = std::countr_zero(i) + 1;
    const bool neg = exact_negative(i ^ (i >> 1), t);
    for (int32_t e = u.unit_start[static_cast<size_t>(t)];
         e < u.unit_start[static_cast<size_t>(t) + 1]; ++e) {
        const int64_t twice = 2 * u.value[static_cast<size_t>(e)];
        s[u.col[static_cast<size_t>(e)]] += neg ? -twice : twice;
    }
    return t;
}

// A pattern's statistics on the natural scale from its fixed point: times
// 2^(-2e), by one multiplication where that power is a normal double (the
// same correctly rounded value as ldexp, without its call).
struct ExactScale {
    int vc_e = 0, burden_e = 0;
    double vc = 0.0, burden = 0.0;  // 0: not a normal double, ldexp then

    explicit ExactScale(const ExactUnits& u)
        : vc_e(-2 * u.vc_exponent), burden_e(-2 * u.burden_exponent),
          vc(power(vc_e)), burden(power(burden_e))
    {
    }
    static double power(int e) { return e >= -1022 && e <= 1023 ? std::ldexp(1.0, e) : 0.0; }

    double natural_vc(double fixed) const
    {
        return vc != 0.0 ? fixed * vc : std::ldexp(fixed, vc_e);
    }
    double natural_burden(int64_t b) const
    {
        const double d = static_cast<double>(b);
        return burden != 0.0 ? (d * d) * burden : std::ldexp(d * d, burden_e);
    }
};

// The sums of the pattern with Gray bits g formed afresh, for a pattern
// out of the walk's order: s the shared columns', the burden's returned.
inline int64_t exact_pattern_sums(const ExactUnits& u, uint64_t g, std::vector<int64_t>& s)
{
    s.assign(static_cast<size_t>(u.shared), 0);
    int64_t b = 0;
    for (int32_t t = 0; t < u.k; ++t) {
        const bool neg = exact_negative(g, t);
        for (int32_t e = u.unit_start[static_cast<size_t>(t)];
             e < u.unit_start[static_cast<size_t>(t) + 1]; ++e) {
            const int64_t v = u.value[static_cast<size_t>(e)];
            s[static_cast<size_t>(u.col[static_cast<size_t>(e)])] += neg ? -v : v;
        }
        const int64_t bt = u.burden[static_cast<size_t>(t)];
        b += neg ? -bt : bt;
    }
    return b;
}

inline uint64_t exact_patterns(const ExactUnits& u)
{
    return u.k > 0 ? uint64_t{1} << (u.k - 1) : 1;
}

// Calls f(i, sums, b) for every pattern i in Gray-code order: the shared
// columns' fixed-point sums (u.shared of them) and the burden's B, also in
// fixed point; s is scratch for the sums.
template <class F>
void exact_walk(const ExactUnits& u, std::vector<int64_t>& s, F&& f)
{
    s.assign(u.obs_sum.begin(), u.obs_sum.end());
    int64_t b = 0;
    for (int64_t v : u.burden)
        b += v;
    const uint64_t patterns = exact_patterns(u);
    for (uint64_t i = 0; i < patterns; ++i) {
        if (i > 0) {
            const int32_t unit = exact_gray_step(u, i, s.data());
            const int64_t twice = 2 * u.burden[static_cast<size_t>(unit)];
            b += exact_negative(i ^ (i >> 1), unit) ? -twice : twice;
        }
        f(i, static_cast<const int64_t*>(s.data()), b);
    }
}
