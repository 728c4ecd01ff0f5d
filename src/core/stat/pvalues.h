// Tail probabilities appended to a result line by --pvalues: the two
// chi-square scales of columns 4 to 7 and the rank of the observed statistic
// among the resampled ones.
#pragma once
#include <cstdint>
#include <string>

#include "core/stat/moments.h"

// NaN stands for "undefined" and is printed NA.
struct PValues {
    double scaled = 0.0;     // P(chi2(col 5) > col 4)
    double kurtosis = 0.0;   // P(chi2(col 7) > col 6)
    double empirical = 0.0;  // (1 + #{k : Qstat_p[k] >= q_obs}) / (n_perm + 1)
};

// P(chi2(df) > stat) as an upper tail, never 1 - CDF, so that tails down to
// the smallest doubles keep their digits. NaN unless df is positive and
// finite and stat finite, or when the library cannot give six digits; a
// stat of 0 or less gives 1. Needs the GSL error handler off, as the
// program runs.
double chisq_upper_tail(double stat, double df);

// Resamples whose statistic is at least the observed one, ties included, in
// single precision as the statistics are held (a NaN resample is not at
// least anything). NaN when there are no resamples or q_obs is not finite.
double empirical_pvalue(float q_obs, const float* Qstat_p, int32_t n_perm);

// From exactly the values printed in columns 4 to 7, widened to double.
PValues compute_pvalues(const ResultColumns& c, float q_obs, const float* Qstat_p,
                        int32_t n_perm);

// Inserts " P1 P2 P3" (each %.6e, or NA) before the line's final line end.
void append_pvalues(std::string& line, const PValues& p);
