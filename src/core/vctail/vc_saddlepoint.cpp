#include "core/vctail/vc_saddlepoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

constexpr double sqrt_2pi = 2.50662827463100050242;

double upper_normal(double z)
{
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

// Q's extreme values when no Gaussian block reaches that side: every block
// at its largest (side +1) or least (side -1), with its probability.
struct Extreme {
    double value = 0.0, prob = 1.0;
    bool bounded = true;
};
Extreme extreme(const VcLaw& law, int side)
{
    Extreme x;
    x.value = law.constant;
    for (double m : law.mu)
        if (side * m > 0.0)
            x.bounded = false;
    if (law.normal_var > 0.0)
        x.bounded = false;
    for (size_t b = 0; b + 1 < law.block_start.size(); ++b) {
        const size_t i = static_cast<size_t>(side > 0 ? law.block_start[b + 1] - 1 : law.block_start[b]);
        x.value += law.value[i];
        x.prob *= law.prob[i];
    }
    // A variant cut out whole: (sum_t |b_t|)^2 at most, with both of its
    // sign patterns that give it; at least 0 (a bound, not always reached).
    for (size_t j = 0; j + 1 < law.column_start.size(); ++j) {
        double a = 0.0;
        for (int32_t t = law.column_start[j]; t < law.column_start[j + 1]; ++t)
            a += std::fabs(law.column_b[static_cast<size_t>(t)]);
        if (side > 0) {
            x.value += a * a;
            x.prob *= std::ldexp(1.0, -(law.column_start[j + 1] - law.column_start[j] - 1));
        }
    }
    // The Gaussian blocks' deviations have no bound of their own there
    // (unbounded above with a positive mu); with none of that sign, the
    // deviation is at least (most) sum_j mu_j (0 - 1) = -sum mu_j.
    double least = 0.0;
    for (double m : law.mu)
        least -= m;
    x.value += least;
    return x;
}

double log_cosh(double x)
{
    const double a = std::fabs(x);
    return a + std::log1p(std::exp(-2.0 * a)) - 0.6931471805599453094;
}

// log E exp(s S^2), S = sum_t s_t b_t, s > 0, and its first two
// derivatives, through the Gaussian integral exp(s S^2) = E_z exp(c z S),
// c = sqrt(2 s):
//   E exp(s S^2) = E_z prod_t cosh(c b_t z),
// an even integrand exp(f(z)), f = -z^2 / 2 + sum_t log cosh(c b_t z), with
// one peak on z >= 0 (f'' falls with |z|). Written in y = c z the normal
// kernel carries all of s, so under the tilted law of z (density
// proportional to the integrand), K' = (E z^2 - 1) / (2 s) and
// K'' = (E z^4 - 6 E z^2 + 3) / (4 s^2) - K'^2, no differences of K. The
// trapezoidal rule on a grid a quarter of the peak's width apart (from its
// curvature or, where that vanishes, its quartic term), out to where the
// integrand is below 1e-18 of its peak, is accurate to rounding for such
// a smooth integrand.
void column_cgf_positive(std::span<const double> b, double s, VcCgf& k)
{
    const double c = std::sqrt(2.0 * s);
    double v = 0.0, sum_abs = 0.0, b4 = 0.0;
    for (double x : b) {
        v += x * x;
        sum_abs += std::fabs(x);
        b4 += (x * x) * (x * x);
    }
    auto f = [&](double z) {
        double r = -0.5 * z * z;
        for (double x : b)
            r += log_cosh(c * x * z);
        return r;
    };
    auto slope = [&](double z) {
        double r = -z;
        for (double x : b)
            r += c * x * std::tanh(c * x * z);
        return r;
    };
    double peak = 0.0;
    if (c * c * v > 1.0) {
        double lo = 0.0, hi = c * sum_abs;
        for (int it = 0; it < 200 && hi - lo > 1e-14 * hi; ++it) {
            const double mid = 0.5 * (lo + hi);
            (slope(mid) > 0.0 ? lo : hi) = mid;
        }
        peak = 0.5 * (lo + hi);
    }
    double curve = -1.0;
    for (double x : b) {
        const double ch = std::cosh(c * x * peak);
        curve += c * c * x * x / (ch * ch);
    }
    // Near c^2 sum b^2 = 1 the peak is flat to second order and its width
    // is set by the quartic term, -c^4 sum b^4 z^4 / 12: the finer of both.
    const double quartic_width = std::pow(12.0 / (c * c * c * c * b4), 0.25);
    const double width = std::min(1.0 / std::sqrt(std::max(-curve, 1e-300)), quartic_width);
    const double h = 0.25 * width;
    const double top = f(peak);
    const int64_t at = static_cast<int64_t>(std::llround(peak / h));
    double s0 = 0.0, s2 = 0.0, s4 = 0.0;
    auto add = [&](int64_t i) {
        const double z = static_cast<double>(i) * h;
        const double g = std::exp(f(z) - top) * (i == 0 ? 0.5 : 1.0);
        s0 += g;
        s2 += g * z * z;
        s4 += g * (z * z) * (z * z);
        return g;
    };
    for (int64_t i = at;; ++i)
        if (add(i) < 1e-18 * (i == 0 ? 0.5 : 1.0) || i - at > 100000)
            break;
    for (int64_t i = at - 1; i >= 0; --i)
        if (add(i) < 1e-18 * (i == 0 ? 0.5 : 1.0))
            break;
    // Both halves of the even integrand, against the normal density.
    const double m2 = s2 / s0, m4 = s4 / s0;
    const double k1 = (m2 - 1.0) / (2.0 * s);
    k.k0 += top + std::log(2.0 * h * s0 / sqrt_2pi);
    k.k1 += k1;
    k.k2 += (m4 - 6.0 * m2 + 3.0) / (4.0 * s * s) - k1 * k1;
}

// The piece's K, K', K'' at s: by the integral above for s > 0; for
// s <= 0 (the lower tail, and the first 1e-6 / v above it) a shifted and
// scaled chi-square with its exact mean, variance and third cumulant, v,
// 2 (p1^2 - p2) and 8 (p1^3 - 3 p1 p2 + 2 p3) with p_j = sum_t b_t^(2j),
// so that both sides of the mean meet.
void column_cgf(std::span<const double> b, double s, VcCgf& k)
{
    double v = 0.0, p2 = 0.0, p3 = 0.0;
    for (double x : b) {
        const double x2 = x * x;
        v += x2;
        p2 += x2 * x2;
        p3 += x2 * x2 * x2;
    }
    if (s <= 1e-6 / v) {
        const double k2 = 2.0 * (v * v - p2);
        const double k3 = 8.0 * (v * v * v - 3.0 * v * p2 + 2.0 * p3);
        const double theta = k3 > 0.0 ? k3 / (4.0 * k2) : std::sqrt(0.5 * k2);
        const double dof = k2 / (2.0 * theta * theta);
        const double x = 1.0 - 2.0 * s * theta;
        const double r = theta / x;
        k.k0 += s * v - 0.5 * dof * std::log(x) - s * dof * theta;
        k.k1 += v + dof * (r - theta);
        k.k2 += 2.0 * dof * r * r;
        k.k3 += 8.0 * dof * r * r * r;
        return;
    }
    column_cgf_positive(b, s, k);
}

} // namespace

VcCgf vc_law_cgf(const VcLaw& law, double s, bool quartic)
{
    VcCgf k;
    k.k0 = s * law.constant;
    k.k1 = law.constant;
    for (size_t b = 0; b + 1 < law.block_start.size(); ++b) {
        const size_t lo = static_cast<size_t>(law.block_start[b]);
        const size_t hi = static_cast<size_t>(law.block_start[b + 1]);
        // Tilted weights relative to the extreme the tilt favours: no overflow.
        const double shift = s >= 0.0 ? law.value[hi - 1] : law.value[lo];
        double z = 0.0, mean = 0.0;
        for (size_t i = lo; i < hi; ++i) {
            const double e = law.prob[i] * std::exp(s * (law.value[i] - shift));
            z += e;
            mean += e * (law.value[i] - shift);
        }
        mean /= z;
        double m2 = 0.0, m3 = 0.0, m4 = 0.0;
        for (size_t i = lo; i < hi; ++i) {
            const double e = law.prob[i] * std::exp(s * (law.value[i] - shift)) / z;
            const double d = law.value[i] - shift - mean;
            m2 += e * d * d;
            m3 += e * d * d * d;
            m4 += e * (d * d) * (d * d);
        }
        k.k0 += s * shift + std::log(z);
        k.k1 += shift + mean;
        k.k2 += m2;
        k.k3 += m3;
        k.k4 += m4 - 3.0 * m2 * m2;
    }
    for (double m : law.mu) {
        const double x = 1.0 - 2.0 * s * m;
        const double r = m / x;
        k.k0 += -0.5 * std::log(x) - s * m;
        k.k1 += r - m;
        k.k2 += 2.0 * r * r;
        k.k3 += 8.0 * r * r * r;
        k.k4 += 48.0 * (r * r) * (r * r);
    }
    for (size_t j = 0; j + 1 < law.column_start.size(); ++j)
        column_cgf(std::span<const double>(law.column_b.data() + law.column_start[j],
                                           static_cast<size_t>(law.column_start[j + 1] -
                                                               law.column_start[j])),
                   s, k);
    k.k0 += 0.5 * law.normal_var * s * s;
    k.k1 += law.normal_var * s;
    k.k2 += law.normal_var;
    if (quartic) {
        const double c = law.quartic;
        k.k0 += c * (s * s) * (s * s) / 24.0;
        k.k1 += c * s * s * s / 6.0;
        k.k2 += c * s * s / 2.0;
        k.k3 += c * s;
        k.k4 += c;
    }
    return k;
}

bool vc_tail_guarded(const VcLaw& law)
{
    return law.cut_shared && law.normal_var >= 0.01 * vc_law_cgf(law, 0.0, false).k2;
}

double vc_saddlepoint_tail(const VcLaw& law, double q, const VcTailOptions& options)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!law.finite || !std::isfinite(q))
        return nan;
    const bool quartic = options.quartic && law.quartic != 0.0;
    const VcCgf at0 = vc_law_cgf(law, 0.0, quartic);
    const double mean = at0.k1, var = at0.k2;
    // A statistic summed in single precision is within this of the law's
    // value of its pattern: at the extremes it is that value.
    const double tie = 1e-6 * std::fmax(std::fabs(q), std::fabs(mean));
    if (!(var > 0.0) || std::sqrt(var) <= 1e-12 * std::fabs(mean))
        return q <= mean + tie ? 1.0 : 0.0;  // nothing moves Q
    const double sd = std::sqrt(var);
    const Extreme top = extreme(law, 1), bottom = extreme(law, -1);
    if (top.bounded && q >= top.value - tie)
        return q <= top.value + tie ? top.prob : 0.0;
    if (bottom.bounded && q <= bottom.value + tie)
        return 1.0;
    // Near the mean the formula divides 0 by 0, and its value rests on
    // differences of nearly equal numbers: within a quarter of a standard
    // deviation the one-term Edgeworth tail stands in (p between 0.4 and
    // 0.6, where no decision is made).
    const double z = (q - mean) / sd;
    const double skew = at0.k3 / (var * sd);
    const double centre = 0.5 - skew / (6.0 * sqrt_2pi);
    if (std::fabs(z) < 0.25) {
        const double e = upper_normal(z) + std::exp(-0.5 * z * z) / sqrt_2pi * skew / 6.0 * (z * z - 1.0);
        return std::clamp(e, top.bounded ? top.prob : 0.0, 1.0);
    }

    // K' = q on the side of q; its domain ends at the nearest pole of a
    // Gaussian block, else it is bounded by Q's extreme value.
    const double side = q > mean ? 1.0 : -1.0;
    double pole = std::numeric_limits<double>::infinity();
    for (double m : law.mu)
        if (side * m > 0.0)
            pole = std::min(pole, 1.0 / (2.0 * std::fabs(m)));
    double lo = 0.0, hi = 0.0;  // |s| between
    if (std::isfinite(pole)) {
        hi = pole * (1.0 - 1e-15);
    } else {
        hi = 1.0 / sd;
        for (int it = 0; it < 2000 && side * (vc_law_cgf(law, side * hi, quartic).k1 - q) < 0.0; ++it)
            hi *= 2.0;
    }
    // Safeguarded Newton on |s|.
    double s = 0.5 * (lo + hi);
    VcCgf k = vc_law_cgf(law, side * s, quartic);
    for (int it = 0; it < 300; ++it) {
        const double f = side * (k.k1 - q);
        if (f < 0.0)
            lo = s;
        else
            hi = s;
        if (std::fabs(k.k1 - q) <= 1e-13 * (std::fabs(q) + sd) || hi - lo <= 1e-15 * hi)
            break;
        double next = k.k2 > 0.0 ? s - f / k.k2 : 0.5 * (lo + hi);
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi);
        s = next;
        k = vc_law_cgf(law, side * s, quartic);
    }
    if (!(k.k2 > 0.0) || !std::isfinite(k.k0))
        return nan;
    const double st = side * s;
    const double w2 = 2.0 * (st * q - k.k0);
    const double w = side * std::sqrt(std::max(w2, 0.0));
    const double v = st * std::sqrt(k.k2);
    if (w == 0.0 || v == 0.0)
        return std::clamp(centre, top.bounded ? top.prob : 0.0, 1.0);
    double second = 0.0;
    if (options.second_order && std::fabs(w) > 2.0) {
        const double l3 = k.k3 / std::pow(k.k2, 1.5);
        const double l4 = k.k4 / (k.k2 * k.k2);
        second = (l4 / 8.0 - 5.0 * l3 * l3 / 24.0) / v - 1.0 / (v * v * v) - l3 / (2.0 * v * v) +
                 1.0 / (w * w * w);
    }
    const double p = upper_normal(w) + std::exp(-0.5 * w * w) / sqrt_2pi * (1.0 / v - 1.0 / w + second);
    // Below Q's largest value the tail is at least that value's
    // probability (a bound the continuous formula can cross next to a large
    // atom).
    return std::clamp(p, top.bounded ? top.prob : 0.0, 1.0);
}
