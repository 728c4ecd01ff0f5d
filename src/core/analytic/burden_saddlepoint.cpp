#include "core/analytic/burden_saddlepoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Cumulants {
    double k0 = 0, k1 = 0, k2 = 0, k3 = 0, k4 = 0;  // K and its first four derivatives
};

// log cosh y without overflow: |y| + log1p(e^{-2|y|}) - log 2.
double log_cosh(double y)
{
    const double a = std::fabs(y);
    return a + std::log1p(std::exp(-2.0 * a)) - std::log(2.0);
}

Cumulants cumulants_at(std::span<const double> b, double s)
{
    Cumulants c;
    for (double v : b) {
        if (v == 0.0)
            continue;
        const double y = s * v;
        const double th = std::tanh(y);
        const double sech2 = 1.0 - th * th;
        const double v2 = v * v;
        c.k0 += log_cosh(y);
        c.k1 += v * th;
        c.k2 += v2 * sech2;
        c.k3 += -2.0 * v2 * v * th * sech2;
        c.k4 += v2 * v2 * (4.0 * th * th * sech2 - 2.0 * sech2 * sech2);
    }
    return c;
}

double normal_upper(double z)
{
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

} // namespace

BurdenTail burden_saddlepoint_tail(std::span<const double> b, double q, bool second_order)
{
    double v = 0.0, top = 0.0;
    for (double x : b) {
        v += x * x;
        top += std::fabs(x);
    }
    BurdenTail r;
    const double x = std::sqrt(std::max(q, 0.0));
    r.p = std::min(1.0, 2.0 * normal_upper(x / std::sqrt(v)));
    // Near the centre w and u both vanish and their difference loses its
    // digits; there the normal tail is close anyway.
    if (!(v > 0.0) || !(x < top * (1.0 - 1e-9)) || x < 1e-2 * std::sqrt(v))
        return r;
    // K' rises from 0 (slope V) to sum |b|: Newton from x / V, kept inside
    // a bracket that bisection narrows when a step leaves it.
    double lo = 0.0, hi = std::numeric_limits<double>::infinity();
    double s = x / v;
    Cumulants c;
    for (int it = 0; it < 200; ++it) {
        c = cumulants_at(b, s);
        const double f = c.k1 - x;
        if (f < 0.0)
            lo = s;
        else
            hi = s;
        if (std::fabs(f) <= 1e-14 * x)
            break;
        double next = s - f / c.k2;
        if (!(next > lo && next < hi) || !std::isfinite(next))
            next = std::isfinite(hi) ? 0.5 * (lo + hi) : 2.0 * s;
        if (next == s)
            break;
        s = next;
    }
    c = cumulants_at(b, s);
    const double w2 = 2.0 * (s * x - c.k0);
    if (!(w2 > 0.0) || !(c.k2 > 0.0) || std::fabs(c.k1 - x) > 1e-8 * x)
        return r;
    const double w = std::sqrt(w2);
    const double u = s * std::sqrt(c.k2);
    const double phi = std::exp(-0.5 * w2) / std::sqrt(2.0 * M_PI);
    double tail = normal_upper(w) + phi * (1.0 / u - 1.0 / w);
    if (second_order) {
        // Daniels' term helps while it is a correction; near B's largest
        // value K'' vanishes, its 1/u^3 runs away and the first-order tail is
        // the better one (orvane_tail_study burden: the term then took the
        // tail to a thousandth of the exact one).
        const double l3 = c.k3 / std::pow(c.k2, 1.5), l4 = c.k4 / (c.k2 * c.k2);
        const double extra = phi * ((l4 / 8.0 - 5.0 * l3 * l3 / 24.0) / u - 1.0 / (u * u * u) -
                                    l3 / (2.0 * u * u) + 1.0 / (w * w * w));
        if (std::fabs(extra) <= 0.5 * tail)
            tail += extra;
    }
    if (!(tail > 0.0) || !std::isfinite(tail))
        return r;
    r.p = std::min(1.0, 2.0 * tail);
    r.saddlepoint = true;
    return r;
}
