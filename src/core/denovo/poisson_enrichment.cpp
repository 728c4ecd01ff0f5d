#include "core/denovo/poisson_enrichment.h"

#include <gsl/gsl_cdf.h>

double denovo_expected(int64_t n, double mu)
{
    return 2.0 * static_cast<double>(n) * mu;
}

double poisson_upper(int64_t obs, double mean)
{
    if (obs <= 0)
        return 1.0;
    if (!(mean > 0))
        return 0.0;
    // P(X > obs - 1), the upper tail itself (a lower gamma integral), never
    // 1 - CDF, so small p keep their digits.
    return gsl_cdf_poisson_Q(static_cast<unsigned>(obs - 1), mean);
}

PoissonInterval poisson_interval(int64_t obs, double level)
{
    const double tail = (1.0 - level) / 2.0;
    PoissonInterval r;
    r.lo = obs > 0 ? gsl_cdf_gamma_Pinv(tail, static_cast<double>(obs), 1.0) : 0.0;
    r.hi = gsl_cdf_gamma_Qinv(tail, static_cast<double>(obs) + 1.0, 1.0);
    return r;
}
