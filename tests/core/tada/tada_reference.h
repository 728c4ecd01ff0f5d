// The TADA factors the plain way, for the tests: GSL's own densities, and
// the integral over q by Simpson's rule on a fine grid in log q (smooth
// there, so a narrow peak or the q^(rho - 1) end is no trouble).
#pragma once
#include <cmath>

#include <gsl/gsl_randist.h>

#include "core/tada/tada_bf.h"

inline double reference_bf_dn(double x, double n_dn, double mu, const TadaClassPrior& c)
{
    const double m = 2 * n_dn * mu;
    const unsigned k = static_cast<unsigned>(x);
    return gsl_ran_negative_binomial_pdf(k, c.beta_dn / (c.beta_dn + m), c.gamma_mean_dn * c.beta_dn) /
           gsl_ran_poisson_pdf(k, m);
}

inline double reference_bf_cc(double x_case, double x_ctrl, double n_case, double n_ctrl, const TadaClassPrior& c)
{
    const unsigned kca = static_cast<unsigned>(x_case);
    const unsigned kcn = static_cast<unsigned>(x_ctrl);
    const double ctrl = gsl_ran_negative_binomial_pdf(kcn, c.nu1 / (c.nu1 + n_ctrl), c.rho1) /
                        gsl_ran_negative_binomial_pdf(kcn, c.nu0 / (c.nu0 + n_ctrl), c.rho0);
    const double null = gsl_ran_negative_binomial_pdf(kca, (c.nu0 + n_ctrl) / (c.nu0 + n_ctrl + n_case),
                                                      c.rho0 + x_ctrl);
    const int steps = 40000;   // even
    const double u0 = std::log(1e-8), u1 = std::log(0.1), h = (u1 - u0) / steps;
    double sum = 0;
    for (int i = 0; i <= steps; ++i) {
        const double q = std::exp(u0 + i * h);
        const double f = gsl_ran_negative_binomial_pdf(kca, c.beta_cc / (c.beta_cc + n_case * q),
                                                       c.gamma_mean_cc * c.beta_cc) *
                         gsl_ran_gamma_pdf(q, c.rho1 + x_ctrl, 1 / (c.nu1 + n_ctrl)) * q;
        sum += f * (i == 0 || i == steps ? 1 : i % 2 ? 4 : 2);
    }
    return ctrl * (sum * h / 3) / null;
}
