/*
 * Computes the transmission disequilibrium test, approximate and exact, and the odds ratio T/U
 * with its interval. Each function returns NaN first when there are no informative copies, so the
 * divisions and beta functions after it see a positive total.
 */
#include "core/counts/tu_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gsl/gsl_cdf.h>

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

double odds(double p)
{
    return p >= 1.0 ? inf_value : p / (1.0 - p);
}

} // namespace

double tdt_chisq(int64_t t, int64_t u)
{
    if (t + u == 0)
        return nan_value;
    const double d = static_cast<double>(t - u);
    return d * d / static_cast<double>(t + u);
}

double tdt_p(int64_t t, int64_t u)
{
    if (t + u == 0)
        return nan_value;
    return gsl_cdf_chisq_Q(tdt_chisq(t, u), 1.0);
}

double tdt_exact_p(int64_t t, int64_t u)
{
    if (t + u == 0)
        return nan_value;
    const double n = static_cast<double>(t + u);
    // At most half of n, so n - k stays above 0. With T = U = 1 the tail is 0.75, and its double,
    // 1.5, is cut to 1.
    const double k = static_cast<double>(std::min(t, u));
    // The smaller count's lower tail, P(X <= k) = I_{1/2}(n - k, k + 1); the
    // distribution is symmetric.
    return std::min(1.0, 2.0 * gsl_cdf_beta_P(0.5, n - k, k + 1.0));
}

OddsRatio tu_odds_ratio(int64_t t, int64_t u, double level)
{
    if (t + u == 0)
        return {nan_value, nan_value, nan_value};
    const double a = (1.0 - level) / 2.0;
    const double dt = static_cast<double>(t), du = static_cast<double>(u);
    // A count of 0 would give the beta quantile a zero shape parameter, so that end is set
    // directly: T = 0 gives a lower bound of 0, U = 0 an upper bound of 1, which odds turns into
    // infinity.
    const double lo = t == 0 ? 0.0 : gsl_cdf_beta_Pinv(a, dt, du + 1.0);
    const double hi = u == 0 ? 1.0 : gsl_cdf_beta_Qinv(a, dt + 1.0, du);
    return {u == 0 ? inf_value : dt / du, odds(lo), odds(hi)};
}
