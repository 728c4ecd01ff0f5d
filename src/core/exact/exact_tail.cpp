/*
 * Turns one test's units into exact tail probabilities for the variance component and the burden.
 * The four functions that return a p-value first settle tests whose statistic cannot move, then
 * refuse those that enumerable() rejects, then count patterns into a Tally for finish(). The fast
 * pair carries running sums from one pattern to the next, so its loops must take i in rising order
 * without gaps; the plain pair rebuilds the sums from the sign word each time. The last two
 * functions serve callers who want counts at several thresholds or each pattern's value, and use
 * neither enumerable() nor finish().
 */
#include "core/exact/exact_tail.h"

#include <cmath>

#include "core/exact/exact_gray.h"

namespace {

bool enumerable(const ExactUnits& u, int32_t max_units)
{
    // The hard limit holds whatever max_units asks for: 26 entries of at most 2^56 sum to less
    // than 2^61, so the int64 sums cannot overflow.
    return u.finite && u.k <= max_units && u.k <= exact_max_limit;
}

struct Tally {
    uint64_t at_least = 0;
    bool varies = false;
};

ExactTail finish(const ExactUnits& u, const Tally& t)
{
    ExactTail r;
    // An empty Tally lands here too, which is how callers ask for the degenerate result; p stays
    // NaN.
    if (!t.varies) {
        r.degenerate = true;
        return r;
    }
    // With k = 3 and two of the four patterns counted, p = 2 * 2^-2 = 0.5. Scaling by a power of
    // two adds no rounding.
    r.p = std::ldexp(static_cast<double>(t.at_least), -(u.k - 1));
    return r;
}

void plain_sums(const ExactUnits& u, uint64_t g, std::vector<int64_t>& s)
{
    s.assign(static_cast<size_t>(u.shared), 0);
    for (int32_t t = 0; t < u.k; ++t) {
        const bool neg = exact_negative(g, t);
        for (int32_t e = u.unit_start[static_cast<size_t>(t)];
             e < u.unit_start[static_cast<size_t>(t) + 1]; ++e) {
            const int64_t v = u.value[static_cast<size_t>(e)];
            s[static_cast<size_t>(u.col[static_cast<size_t>(e)])] += neg ? -v : v;
        }
    }
}

int64_t plain_burden(const ExactUnits& u, uint64_t g)
{
    int64_t b = 0;
    for (int32_t t = 0; t < u.k; ++t)
        b += exact_negative(g, t) ? -u.burden[static_cast<size_t>(t)] : u.burden[static_cast<size_t>(t)];
    return b;
}

} // namespace

ExactTail exact_vc(const ExactUnits& u, int32_t max_units)
{
    // Tested before the limit, so a test with too many units is still reported as degenerate. It
    // also leaves k >= 2 for the shift below.
    if (u.finite && (u.k < 2 || u.shared == 0))
        return finish(u, {});
    if (!enumerable(u, max_units))
        return {};
    std::vector<int64_t> s(u.obs_sum);
    const double q_obs = exact_pattern_vc(u, s.data());
    Tally t;
    // Pattern 0 is the observed one and ties with itself, so it is counted here and the loop
    // starts at 1.
    t.at_least = 1;
    const uint64_t patterns = uint64_t{1} << (u.k - 1);
    for (uint64_t i = 1; i < patterns; ++i) {
        exact_gray_step(u, i, s.data());
        const double q = exact_pattern_vc(u, s.data());
        t.at_least += exact_at_least(q, q_obs);
        // Compared with the tie tolerance, since rounding alone would otherwise make a constant
        // statistic look as if it varied.
        t.varies = t.varies || !exact_same_value(q, q_obs);
    }
    return finish(u, t);
}

ExactTail exact_vc_plain(const ExactUnits& u, int32_t max_units)
{
    if (u.finite && (u.k < 2 || u.shared == 0))
        return finish(u, {});
    if (!enumerable(u, max_units))
        return {};
    std::vector<int64_t> s;
    plain_sums(u, 0, s);
    const double q_obs = exact_pattern_vc(u, s.data());
    Tally t;
    const uint64_t patterns = uint64_t{1} << (u.k - 1);
    for (uint64_t i = 0; i < patterns; ++i) {
        plain_sums(u, i ^ (i >> 1), s);
        const double q = exact_pattern_vc(u, s.data());
        t.at_least += exact_at_least(q, q_obs);
        t.varies = t.varies || !exact_same_value(q, q_obs);
    }
    return finish(u, t);
}

ExactTail exact_burden(const ExactUnits& u, int32_t max_units)
{
    if (u.finite && u.burden_units < 2)
        return finish(u, {});
    if (!enumerable(u, max_units))
        return {};
    int64_t b = 0;
    for (int64_t v : u.burden)
        b += v;
    // The statistic is |B|, which is the same when all signs are flipped. These are exact
    // integers, so the comparisons below need no tolerance.
    const uint64_t obs = static_cast<uint64_t>(b < 0 ? -b : b);
    Tally t;
    t.at_least = 1;
    const uint64_t patterns = uint64_t{1} << (u.k - 1);
    for (uint64_t i = 1; i < patterns; ++i) {
        const int32_t unit = std::countr_zero(i) + 1;
        const int64_t twice = 2 * u.burden[static_cast<size_t>(unit)];
        // The sign after the flip gives the direction. At i = 2 the word is 3 and unit 2 turns
        // negative, so b falls by twice its burden; at i = 3 the word is 2 and unit 1 turns
        // positive again, so b rises.
        b += exact_negative(i ^ (i >> 1), unit) ? -twice : twice;
        const uint64_t a = static_cast<uint64_t>(b < 0 ? -b : b);
        t.at_least += a >= obs;
        t.varies = t.varies || a != obs;
    }
    return finish(u, t);
}

ExactTail exact_burden_plain(const ExactUnits& u, int32_t max_units)
{
    if (u.finite && u.burden_units < 2)
        return finish(u, {});
    if (!enumerable(u, max_units))
        return {};
    const int64_t b0 = plain_burden(u, 0);
    const uint64_t obs = static_cast<uint64_t>(b0 < 0 ? -b0 : b0);
    Tally t;
    const uint64_t patterns = uint64_t{1} << (u.k - 1);
    for (uint64_t i = 0; i < patterns; ++i) {
        const int64_t b = plain_burden(u, i ^ (i >> 1));
        const uint64_t a = static_cast<uint64_t>(b < 0 ? -b : b);
        t.at_least += a >= obs;
        t.varies = t.varies || a != obs;
    }
    return finish(u, t);
}

void exact_vc_tail_counts(const ExactUnits& u, std::span<const double> q,
                          std::span<uint64_t> at_least)
{
    // Thresholds on the fixed-point scale.
    std::vector<double> t(q.size());
    for (size_t i = 0; i < q.size(); ++i) {
        // Q is quadratic in the entries, hence the doubled exponent: with vc_exponent 3, q = 1.5
        // becomes 1.5 * 2^6 = 96. The caller must supply at_least with a slot for each q.
        t[i] = std::ldexp(q[i], 2 * u.vc_exponent);
        at_least[i] = 0;
    }
    const uint64_t patterns = u.k > 0 ? uint64_t{1} << (u.k - 1) : 1;
    std::vector<int64_t> s(u.obs_sum);
    for (uint64_t i = 0; i < patterns; ++i) {
        if (i > 0)
            exact_gray_step(u, i, s.data());
        const double v = exact_pattern_vc(u, s.data());
        for (size_t j = 0; j < t.size(); ++j)
            at_least[j] += exact_at_least(v, t[j]);
    }
}

void exact_pattern_values(const ExactUnits& u, std::vector<double>& q_vc,
                          std::vector<double>& q_burden)
{
    const uint64_t patterns = exact_patterns(u);
    // Sized before the walk, because the callback writes by pattern index.
    q_vc.resize(patterns);
    q_burden.resize(patterns);
    std::vector<int64_t> s;
    const ExactScale scale(u);
    exact_walk(u, s, [&](uint64_t i, const int64_t* sums, int64_t b) {
        q_vc[i] = scale.natural_vc(exact_pattern_vc(u, sums));
        q_burden[i] = scale.natural_burden(b);
    });
}
