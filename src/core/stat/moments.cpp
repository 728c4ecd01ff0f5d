/*
 * Turns resampled statistics into moments, the moments into four result columns, and those into
 * one text line. compute_moments passes over the series twice, because the deviations need the
 * finished mean. format_result_line calls result_columns itself, so a caller hands it the moments
 * and the observed statistic; nothing is kept between calls.
 */
#include "core/stat/moments.h"

#include <cmath>
#include <cstdio>

Moments compute_moments(const float* Qstat_p, int32_t n_perm)
{
    Moments m;
    const float np = static_cast<float>(n_perm);
    float sum = 0.0f;
    for (int32_t k = 0; k < n_perm; ++k)
        sum += Qstat_p[k];
    m.perm_mean = sum / np;
    float s2 = 0.0f;
    float s4 = 0.0f;
    for (int32_t k = 0; k < n_perm; ++k) {
        float d = Qstat_p[k] - m.perm_mean;
        s2 = d * d + s2;
        // The grouping fixes the rounding; moments_lanes.cpp repeats it term for term to give the
        // same bits.
        s4 = d * ((d * d) * d) + s4;
    }
    m.perm_var = s2 / np;
    m.perm_m4 = s4 / np;
    // Values 1 and -1 give variance 1, fourth moment 1, excess -2 and so kurtosis_df -6; a
    // variance of 0 gives 0/0, a NaN.
    m.excess_kurtosis = m.perm_m4 / (m.perm_var * m.perm_var) - 3.0f;
    m.kurtosis_df = 12.0f / m.excess_kurtosis;
    return m;
}

ResultColumns result_columns(float q_obs, const Moments& m)
{
    ResultColumns c;
    c.scaled_stat = ((q_obs + q_obs) * m.perm_mean) / m.perm_var;
    c.scaled_df = ((m.perm_mean + m.perm_mean) * m.perm_mean) / m.perm_var;
    const float diff = q_obs - m.perm_mean;
    const float df2 = m.kurtosis_df + m.kurtosis_df;
    // With diff 3, variance 4 and kurtosis_df 8 this is 3 x 4 / 2 + 8 = 14; a negative kurtosis_df
    // makes the root NaN.
    c.kurtosis_stat = (static_cast<double>(diff) * std::sqrt(static_cast<double>(df2))) /
                          std::sqrt(static_cast<double>(m.perm_var)) +
                      static_cast<double>(m.kurtosis_df);
    c.kurtosis_df = m.kurtosis_df;
    return c;
}

std::string format_result_line(const Region& g, float q_obs, const Moments& m)
{
    const ResultColumns c = result_columns(q_obs, m);
    const double col4 = static_cast<double>(c.scaled_stat);
    const double col5 = static_cast<double>(c.scaled_df);
    const double col6 = c.kurtosis_stat;
    const double col7 = static_cast<double>(c.kurtosis_df);
    char buf[512];
    int len = std::snprintf(buf, sizeof buf, "%s %d %d %f %f %f %f\n", g.gene.c_str(),
                            g.start_gene, g.end_gene, col4, col5, col6, col7);
    if (len < 0 || static_cast<size_t>(len) < sizeof buf)
        return std::string(buf, len < 0 ? 0 : static_cast<size_t>(len));
    // A huge value in %f can exceed the buffer: format again at full size.
    std::string s(static_cast<size_t>(len) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%s %d %d %f %f %f %f\n", g.gene.c_str(), g.start_gene,
                  g.end_gene, col4, col5, col6, col7);
    // Drops the terminator that snprintf needed room for.
    s.pop_back();
    return s;
}
