#include "report/qq_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>

double genomic_inflation(const std::vector<double>& p)
{
    std::vector<double> s = defined_sorted(p);
    const size_t n = s.size();
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // Quantiles fall as p rises: the middle p-values give the middle quantiles.
    const double a = gsl_cdf_chisq_Qinv(s[(n - 1) / 2], 1.0);
    const double b = gsl_cdf_chisq_Qinv(s[n / 2], 1.0);
    const double median = n % 2 ? a : (a + b) / 2;
    return median / gsl_cdf_chisq_Qinv(0.5, 1.0);
}

namespace {

// The q quantile of Beta(a, b) (upper: the point with q above it). GSL's
// own inversion fails to converge for many order statistics of a few
// thousand values (NaN); those are found by bisection of its distribution
// function, which stays reliable there. 200 halvings reach far below any
// p-value that can be drawn.
double beta_quantile(double q, double a, double b, bool upper)
{
    // The failure is expected and handled here: GSL must report it, not abort.
    gsl_error_handler_t* const handler = gsl_set_error_handler_off();
    const double direct = upper ? gsl_cdf_beta_Qinv(q, a, b) : gsl_cdf_beta_Pinv(q, a, b);
    gsl_set_error_handler(handler);
    if (std::isfinite(direct))
        return direct;
    double lo = 0;
    double hi = 1;
    for (int k = 0; k < 200; ++k) {
        const double mid = lo + (hi - lo) / 2;
        const bool below = upper ? gsl_cdf_beta_Q(mid, a, b) > q : gsl_cdf_beta_P(mid, a, b) < q;
        (below ? lo : hi) = mid;
    }
    return lo + (hi - lo) / 2;
}

} // namespace

OrderBand order_band(size_t i, size_t n, double level)
{
    const double a = static_cast<double>(i);
    const double b = static_cast<double>(n - i + 1);
    const double tail = (1 - level) / 2;
    OrderBand out;
    out.expected = a / static_cast<double>(n + 1);
    // The lower tail through Pinv and the upper through Qinv: each keeps its
    // precision where its quantile is near 0 or near 1.
    out.lower = beta_quantile(tail, a, b, false);
    out.upper = beta_quantile(tail, a, b, true);
    return out;
}

std::vector<double> defined_sorted(const std::vector<double>& p)
{
    std::vector<double> s;
    s.reserve(p.size());
    for (double v : p)
        if (!std::isnan(v))
            s.push_back(v);
    std::sort(s.begin(), s.end());
    return s;
}
