#include "core/stat/pvalues.h"

#include <cmath>
#include <cstdio>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_gamma.h>

double chisq_upper_tail(double stat, double df)
{
    if (!std::isfinite(stat) || !std::isfinite(df) || !(df > 0.0))
        return std::nan("");
    if (stat <= 0.0)
        return 1.0;
    // The function behind gsl_cdf_chisq_Q, called for its status and error
    // bound: with huge df near the centre it gives up (GSL_EMAXITER), and
    // with tiny df it can only bound the absolute error; what it cannot
    // vouch for to a millionth is undefined here rather than wrong. A value
    // that underflows (below about 1e-308) comes back as an exact 0.
    gsl_sf_result r;
    if (gsl_sf_gamma_inc_Q_e(0.5 * df, 0.5 * stat, &r) != GSL_SUCCESS)
        return std::nan("");
    if (r.val == 0.0 && r.err == 0.0)
        return 0.0;
    return r.err <= 1e-6 * r.val ? r.val : std::nan("");
}

double empirical_pvalue(float q_obs, const float* Qstat_p, int32_t n_perm)
{
    if (n_perm <= 0 || !std::isfinite(q_obs))
        return std::nan("");
    int64_t at_least = 0;
    for (int32_t k = 0; k < n_perm; ++k)
        at_least += Qstat_p[k] >= q_obs;
    return (1.0 + static_cast<double>(at_least)) / (1.0 + static_cast<double>(n_perm));
}

PValues compute_pvalues(const ResultColumns& c, float q_obs, const float* Qstat_p,
                        int32_t n_perm)
{
    PValues p;
    p.scaled = chisq_upper_tail(static_cast<double>(c.scaled_stat),
                                static_cast<double>(c.scaled_df));
    p.kurtosis = chisq_upper_tail(c.kurtosis_stat, static_cast<double>(c.kurtosis_df));
    p.empirical = empirical_pvalue(q_obs, Qstat_p, n_perm);
    return p;
}

namespace {

void append_one(std::string& s, double p)
{
    if (std::isnan(p)) {
        s += " NA";
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, " %.6e", p);
    s += buf;
}

} // namespace

void append_pvalues(std::string& line, const PValues& p)
{
    const bool eol = !line.empty() && line.back() == '\n';
    if (eol)
        line.pop_back();
    append_one(line, p.scaled);
    append_one(line, p.kurtosis);
    append_one(line, p.empirical);
    if (eol)
        line += '\n';
}
