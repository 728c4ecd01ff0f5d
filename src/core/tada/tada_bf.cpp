#include "core/tada/tada_bf.h"

#include <cmath>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_gamma.h>

namespace {

// The quadrature: the range of q, a relative tolerance far below the
// digits anyone reads, no absolute one (an integral may be tiny), and room
// for the subdivisions that asks for.
constexpr double q_low = 1e-8;
constexpr double q_high = 0.1;
constexpr double rel_tolerance = 1e-10;
constexpr size_t max_intervals = 1000;

// NB(x; n, beta / (beta + N q)) Gamma(q; a, b) as
// exp(c + (x + a - 1) log q - (n + x) log(beta + N q) - b q - shift),
// its terms without q in c. shift moves a tiny integral into range.
struct Integrand {
    double c = 0;
    double x = 0;       // the case count
    double n = 0;       // gamma_mean * beta
    double beta = 0;
    double n_case = 0;
    double a = 0, b = 0;  // shape and rate of q
    double shift = 0;
};

double integrand(double q, void* p)
{
    const Integrand& f = *static_cast<const Integrand*>(p);
    return std::exp(f.c + (f.x + f.a - 1) * std::log(q) - (f.n + f.x) * std::log(f.beta + f.n_case * q) -
                    f.b * q - f.shift);
}

// The integrand is a peak around q ~ (a + x) / (b + N) of width
// ~ sqrt(a + x) / (b + N), narrow against [1e-8, 0.1] once the counts are
// large: a first rule over the whole range can step over it and report a
// small error. Break points around the peak make the quadrature look there.
bool integrate(Integrand& f, TadaWork& work, double& value)
{
    const double m = (f.a + f.x) / (f.b + f.n_case);
    const double sd = std::sqrt(f.a + f.x) / (f.b + f.n_case);
    double points[7];
    size_t np = 0;
    points[np++] = q_low;
    for (const double k : {-6.0, -2.0, 0.0, 2.0, 6.0}) {
        const double p = m + k * sd;
        if (p > points[np - 1] && p < q_high)
            points[np++] = p;
    }
    points[np++] = q_high;
    gsl_function fn;
    fn.function = integrand;
    fn.params = &f;
    double abserr = 0;
    const int status =
        gsl_integration_qagp(&fn, points, np, 0, rel_tolerance, max_intervals, work.ws, &value, &abserr);
    if (!std::isfinite(value) || value < 0)
        return false;
    // Rounding can stop the subdivision short of the asked tolerance; an
    // estimate still within a millionth is kept.
    return status == GSL_SUCCESS || abserr <= 1e-6 * value;
}

} // namespace

TadaWork::TadaWork() : ws(gsl_integration_workspace_alloc(max_intervals)) {}

TadaWork::~TadaWork()
{
    gsl_integration_workspace_free(ws);
}

double log_nb(double k, double n, double s, double t)
{
    // Gamma(n + k) / (Gamma(k + 1) Gamma(n)) p^n (1 - p)^k
    double v = gsl_sf_lngamma(n + k) - gsl_sf_lngamma(k + 1) - gsl_sf_lngamma(n) +
               n * (std::log(s) - std::log(s + t));
    if (k > 0)
        v += k * (std::log(t) - std::log(s + t));
    return v;
}

double log_poisson(double k, double m)
{
    if (k == 0)
        return -m;
    return k * std::log(m) - m - gsl_sf_lngamma(k + 1);
}

double tada_log_bf_dn(double x, double n_dn, double mu, const TadaClassPrior& c)
{
    const double m = 2 * n_dn * mu;
    if (m == 0)
        return 0;   // no trios: no evidence (the counts are then 0)
    return log_nb(x, c.gamma_mean_dn * c.beta_dn, c.beta_dn, m) - log_poisson(x, m);
}

bool tada_log_bf_cc(double x_case, double x_ctrl, double n_case, double n_ctrl,
                    const TadaClassPrior& c, TadaWork& work, double& log_bf)
{
    // The controls alone: x_cn ~ NB(rho, nu / (nu + N_cn)) under either prior.
    const double ctrl_part = log_nb(x_ctrl, c.rho1, c.nu1, n_ctrl) - log_nb(x_ctrl, c.rho0, c.nu0, n_ctrl);
    // The cases without risk, given the controls: q ~ Gamma(rho0 + x_cn, nu0 + N_cn).
    const double log_null = log_nb(x_case, c.rho0 + x_ctrl, c.nu0 + n_ctrl, n_case);
    Integrand f;
    f.x = x_case;
    f.n = c.gamma_mean_cc * c.beta_cc;
    f.beta = c.beta_cc;
    f.n_case = n_case;
    f.a = c.rho1 + x_ctrl;
    f.b = c.nu1 + n_ctrl;
    f.c = gsl_sf_lngamma(f.n + f.x) - gsl_sf_lngamma(f.x + 1) - gsl_sf_lngamma(f.n) + f.n * std::log(f.beta) +
          f.a * std::log(f.b) - gsl_sf_lngamma(f.a);
    if (f.x > 0)
        f.c += f.x * std::log(f.n_case);
    double value = 0;
    if (!integrate(f, work, value))
        return false;
    if (value > 1e-250) {
        log_bf = ctrl_part + std::log(value) - log_null;
        return true;
    }
    // Too small to trust in absolute terms: again, scaled by the null count.
    f.shift = log_null;
    if (!integrate(f, work, value) || value == 0)
        return false;
    log_bf = ctrl_part + std::log(value);
    return true;
}
