#include "core/analytic/saddlepoint.h"

#include <algorithm>
#include <cmath>

#include "core/analytic/mixture_tail.h"

namespace {

constexpr double sqrt_2pi = 2.50662827463100050242;

double upper_normal(double z)
{
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

} // namespace

double saddlepoint_upper_tail(std::span<const double> lambda, double c)
{
    double lmax = 0.0, lmin = 0.0, mean = 0.0, var = 0.0, k3 = 0.0;
    for (double l : lambda) {
        lmax = std::max(lmax, l);
        lmin = std::min(lmin, l);
        mean += l;
        var += 2.0 * l * l;
        k3 += 8.0 * l * l * l;
    }
    if (c <= 0.0 && lmin >= 0.0)
        return 1.0;
    // Near the mean the formula divides 0 by 0: there its limit, the
    // one-term Edgeworth value, is used.
    if (std::fabs(c - mean) <= 1e-6 * std::sqrt(var))
        return 0.5 - k3 / (6.0 * std::pow(var, 1.5) * sqrt_2pi);

    // The saddlepoint s solves K'(s) = c; K' rises on the domain of K,
    // between 1 / (2 lmin) (or -infinity when no weight is negative) and
    // 1 / (2 lmax), from its lowest value to infinity. On a side with a
    // pole s is written through d = 1 - 2 s pole (cumulants_near_pole) and
    // bisected in log d; below the mean with positive weights only, s < 0
    // is bisected directly.
    Cumulants k;
    if (c > mean || lmin < 0.0) {
        const double pole = c > mean ? lmax : lmin;
        const double side = c > mean ? 1.0 : -1.0;
        // side (K'(d_lo) - c) >= 0 > side (K'(d_hi) - c)
        double log_d_lo = -700.0, log_d_hi = 0.0;
        for (int it = 0; it < 200 && log_d_hi - log_d_lo > 1e-13; ++it) {
            const double ld = 0.5 * (log_d_lo + log_d_hi);
            if (side * (cumulants_near_pole(lambda, pole, std::exp(ld)).k1 - c) >= 0.0)
                log_d_lo = ld;
            else
                log_d_hi = ld;
        }
        k = cumulants_near_pole(lambda, pole, std::exp(0.5 * (log_d_lo + log_d_hi)));
    } else {
        double lo = -1.0 / lmax;  // K'(lo) < c <= K'(hi)
        while (mixture_cumulants(lambda, lo).k1 >= c && lo > -1e300)
            lo *= 2.0;
        double hi = 0.0;
        for (int it = 0; it < 400 && hi - lo > 1e-15 * -lo; ++it) {
            const double s = 0.5 * (lo + hi);
            if (mixture_cumulants(lambda, s).k1 >= c)
                hi = s;
            else
                lo = s;
        }
        k = mixture_cumulants(lambda, 0.5 * (lo + hi));
    }
    const double s = k.s;
    const double w2 = 2.0 * (s * c - k.k0);
    const double w = std::copysign(std::sqrt(std::max(w2, 0.0)), s);
    const double v = s * std::sqrt(k.k2);
    if (w == 0.0 || v == 0.0)
        return 0.5 - k3 / (6.0 * std::pow(var, 1.5) * sqrt_2pi);
    // Lugannani-Rice, in the tail with its second-order term (Daniels 1987)
    // in the standardised cumulants l3, l4 at the saddlepoint: in the far
    // tail of a few dominant weights the first-order formula is off by up
    // to 10 %, the second-order one by 3 to 5 %. Nearer the centre that
    // term is a difference of large numbers, and is left out.
    double second = 0.0;
    if (w > 2.0) {
        const double l3 = k.k3 / std::pow(k.k2, 1.5);
        const double l4 = k.k4 / (k.k2 * k.k2);
        second = (l4 / 8.0 - 5.0 * l3 * l3 / 24.0) / v - 1.0 / (v * v * v) - l3 / (2.0 * v * v) +
                 1.0 / (w * w * w);
    }
    const double p =
        upper_normal(w) + std::exp(-0.5 * w * w) / sqrt_2pi * (1.0 / v - 1.0 / w + second);
    return std::clamp(p, 0.0, 1.0);
}
