#include "core/omnibus/acat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double tiny = 1e-15;

// tan((1/2 - p) pi) as cot(p pi), or -cot((1 - p) pi) above 1/2 (1 - p is
// exact there): 1/2 - p would lose the digits of a small p or of 1 - p.
double cauchy_term(double p, double top)
{
    if (p < tiny)
        return 1.0 / (p * std::numbers::pi);
    if (p > 1.0 - tiny)
        p = top;
    if (p <= 0.5)
        return 1.0 / std::tan(p * std::numbers::pi);
    return -1.0 / std::tan((1.0 - p) * std::numbers::pi);
}

} // namespace

double p_acat(std::span<const double> p)
{
    long used = 0;
    double only = std::numeric_limits<double>::quiet_NaN();
    for (double v : p) {
        if (std::isnan(v))
            continue;
        if (v <= 0.0)
            return 0.0;
        only = v;
        ++used;
    }
    if (used <= 1)
        return only;
    const double top = 1.0 - 1.0 / static_cast<double>(used);
    double sum = 0.0;
    for (double v : p)
        if (!std::isnan(v))
            sum += cauchy_term(v, top);
    const double t = sum / static_cast<double>(used);
    if (t > 1.0 / tiny)
        return 1.0 / (t * std::numbers::pi);
    // 1/2 - atan(t)/pi, without the cancellation for a large t.
    if (t > 1.0)
        return std::atan(1.0 / t) / std::numbers::pi;
    return 0.5 - std::atan(t) / std::numbers::pi;
}
