#include "core/analytic/mixture_tail.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

Cumulants mixture_cumulants(std::span<const double> lambda, double s)
{
    Cumulants k;
    k.s = s;
    for (double l : lambda) {
        const double d = 1.0 - 2.0 * s * l;
        k.k0 -= 0.5 * std::log(d);
        const double g = l / d;
        k.k1 += g;
        k.k2 += 2.0 * g * g;
        k.k3 += 8.0 * g * g * g;
        k.k4 += 48.0 * (g * g) * (g * g);
    }
    return k;
}

Cumulants cumulants_near_pole(std::span<const double> lambda, double pole, double d)
{
    Cumulants k;
    k.s = (1.0 - d) * (0.5 / pole);
    for (double l : lambda) {
        const double rho = l / pole;
        const double f = (1.0 - rho) + d * rho;  // 1 - 2 s lambda, exact for rho = 1
        k.k0 -= 0.5 * std::log(f);
        const double g = l / f;
        k.k1 += g;
        k.k2 += 2.0 * g * g;
        k.k3 += 8.0 * g * g * g;
        k.k4 += 48.0 * (g * g) * (g * g);
    }
    return k;
}

namespace {

constexpr double pi = 3.14159265358979323846;

// g(s) = s K'(s) - K(s), the exponent that a Chernoff bound at s removes:
// P(Q > x) <= exp(K(s) - s x) for 0 < s, P(Q < x) likewise for s < 0.
double chernoff_gain(std::span<const double> lambda, double s)
{
    const Cumulants k = mixture_cumulants(lambda, s);
    return s * k.k1 - k.k0;
}

// A certified cut by a Chernoff bound on the side of the pole 1 / (2 pole)
// (pole: the largest weight, above 0, for the upper tail; the smallest,
// below 0, for the lower): for any s between 0 and that pole, with
// g(s) = log(1/eps) (g grows from 0 to infinity on that interval), the bound
// P(Q > x) <= eps (P(Q < x) for the lower side) holds at
// x = (K(s) + log(1/eps)) / s. s is written as (1 - d) / (2 pole) so that it
// can come within 1e-30 of the pole; the root is bracketed and x comes from
// an s where g >= target, so it is a valid bound whatever the accuracy of
// the root.
double pole_cut(std::span<const double> lambda, double pole, double log_inv_eps)
{
    double log_d_lo = -700.0, log_d_hi = 0.0;  // g(d_lo) >= target > g(d_hi)
    for (int it = 0; it < 100 && log_d_hi - log_d_lo > 1e-9; ++it) {
        const double ld = 0.5 * (log_d_lo + log_d_hi);
        const Cumulants k = cumulants_near_pole(lambda, pole, std::exp(ld));
        if (k.s * k.k1 - k.k0 >= log_inv_eps)
            log_d_lo = ld;
        else
            log_d_hi = ld;
    }
    const Cumulants k = cumulants_near_pole(lambda, pole, std::exp(log_d_lo));
    return (k.k0 + log_inv_eps) / k.s;
}

// The largest x with a certified P(Q < x) <= eps when every weight is
// positive, by the same argument at s < 0 (g falls from infinity to 0 as s
// rises to 0; there is no pole on this side). Can be negative, when no
// positive x is certified.
double lower_cut(std::span<const double> lambda, double lmax, double log_inv_eps)
{
    double hi = -0.5 / lmax;  // more negative: larger g
    while (chernoff_gain(lambda, hi) < log_inv_eps && hi > -1e300)
        hi *= 2.0;
    double lo = 0.0;  // g(lo) < target
    for (int it = 0; it < 200; ++it) {
        const double s = 0.5 * (lo + hi);
        if (chernoff_gain(lambda, s) >= log_inv_eps)
            hi = s;
        else
            lo = s;
        if ((lo - hi) <= 1e-10 * -hi)
            break;
    }
    const Cumulants k = mixture_cumulants(lambda, hi);
    return (k.k0 + log_inv_eps) / hi;  // hi < 0: divides into the lower cut
}

// log |phi(u)| and a(u) = -d log|phi| / d log u.
void modulus(std::span<const double> lambda, double u, double& log_mod, double& slope)
{
    log_mod = 0.0;
    slope = 0.0;
    for (double l : lambda) {
        const double x = 4.0 * l * l * u * u;
        log_mod -= 0.25 * std::log1p(x);
        slope += 0.5 * x / (1.0 + x);
    }
}

// log of the truncation bound |phi(U)| / (pi a(U)); falls as U grows.
double log_truncation(std::span<const double> lambda, double u)
{
    double lm, a;
    modulus(lambda, u, lm, a);
    return lm - std::log(pi * a);
}

} // namespace

MixtureTail davies_upper_tail(std::span<const double> lambda, double c, double acc,
                              int64_t max_terms)
{
    MixtureTail r;
    double lmax = 0.0, lmin = 0.0, labs = 0.0, lsum_abs = 0.0;
    for (double l : lambda) {
        lmax = std::max(lmax, l);
        lmin = std::min(lmin, l);
        labs = std::max(labs, std::fabs(l));
        lsum_abs += std::fabs(l);
    }
    if (c <= 0.0 && lmin >= 0.0) {
        r.p = 1.0;
        r.ok = true;
        return r;
    }
    // The budget: a quarter each to the two aliasing tails and to truncation;
    // the last quarter is left for rounding.
    const double eps = 0.25 * acc;
    const double log_inv_eps = -std::log(eps);
    const double x_up = pole_cut(lambda, lmax, log_inv_eps);
    // Negative weights bound the lower tail's Chernoff parameter too: that
    // side has its own pole at 1 / (2 lmin).
    const double x_low = lmin < 0.0 ? pole_cut(lambda, lmin, log_inv_eps)
                                    : std::max(lower_cut(lambda, lmax, log_inv_eps), 0.0);
    const double span_up = x_up - c;
    const double span_low = c - x_low;
    const double span = std::max({span_up, span_low, 1e-300});
    const double delta = 2.0 * pi / span;

    // Truncation: the least U (within a factor 1 + 1e-6) whose bound fits.
    const double log_eps = std::log(eps);
    double u_hi = 1.0 / labs;
    const double u_limit = (static_cast<double>(max_terms) - 0.5) * delta;
    while (log_truncation(lambda, u_hi) > log_eps) {
        if (u_hi > u_limit)
            return r;  // not ok: too many terms
        u_hi *= 2.0;
    }
    double u_lo = 0.5 * u_hi;
    while (u_hi - u_lo > 1e-6 * u_hi) {
        const double u = 0.5 * (u_lo + u_hi);
        if (log_truncation(lambda, u) > log_eps)
            u_lo = u;
        else
            u_hi = u;
    }
    const double k_needed = std::ceil(u_hi / delta + 0.5);
    if (k_needed > static_cast<double>(max_terms))
        return r;
    const int64_t terms = std::max<int64_t>(1, static_cast<int64_t>(k_needed));

    // Compensated (Neumaier) summation: the running sum stays near -1/2
    // while up to millions of terms are added, and plain addition would lose
    // an ulp of 1/2 at each.
    double sum = 0.0, carry = 0.0, abs_terms = 0.0, abs_mod = 0.0;
    for (int64_t k = 0; k < terms; ++k) {
        const double h = static_cast<double>(k) + 0.5;
        const double u = h * delta;
        double log_mod = 0.0, phase = 0.0;
        for (double l : lambda) {
            const double t = 2.0 * l * u;
            log_mod -= 0.25 * std::log1p(t * t);
            phase += 0.5 * std::atan(t);
        }
        const double mod = std::exp(log_mod);
        const double term = mod * std::sin(phase - u * c) / (pi * h);
        const double t = sum + term;
        carry += std::fabs(sum) >= std::fabs(term) ? (sum - t) + term : (term - t) + sum;
        sum = t;
        abs_terms += std::fabs(term);
        abs_mod += mod;
    }
    sum += carry;
    // Rounding: each term to a few ulps per weight, the compensated sum to
    // two ulps of its size plus K eps^2 times the terms, and the angle
    // phase - u c to an ulp of u c (the largest part), which moves a term by
    // at most |phi(u)| eps u c / (pi h) = |phi| eps c delta / pi.
    const double k_terms = static_cast<double>(terms);
    const double round =
        DBL_EPSILON * ((16.0 + 4.0 * static_cast<double>(lambda.size())) * abs_terms +
                       4.0 * (std::fabs(c) + lsum_abs) * delta / pi * abs_mod + 4.0) +
        DBL_EPSILON * DBL_EPSILON * 4.0 * k_terms * abs_terms;
    // c + span >= x_up always; below 0 the lower tail of positive weights
    // is empty.
    const double alias_up = eps;
    const double alias_low = lmin < 0.0 || c - span > 0.0 ? eps : 0.0;
    r.p = 0.5 + sum;
    r.bound = alias_up + alias_low + eps + round;
    r.terms = terms;
    r.ok = true;
    return r;
}
