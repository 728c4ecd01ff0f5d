// Moments of the resampled statistics and the result line built from them.
#pragma once
#include <cstdint>
#include <string>

#include "core/data/run_data.h"

struct Moments {
    float perm_mean = 0.0f;
    float perm_var = 0.0f;
    float perm_m4 = 0.0f;
    float excess_kurtosis = 0.0f;
    float kurtosis_df = 0.0f;
};

// Mean, variance and fourth central moment with divisor n_perm, sums in
// single precision in resample order. Nothing is guarded: n_perm 0 gives NaN.
Moments compute_moments(const float* Qstat_p, int32_t n_perm);

// Columns 4 to 7 of a result line, in the precision they are computed in:
// the observed statistic and degrees of freedom on the scaled chi-square,
// the kurtosis-matched statistic and its degrees of freedom.
struct ResultColumns {
    float scaled_stat = 0.0f;
    float scaled_df = 0.0f;
    double kurtosis_stat = 0.0;
    float kurtosis_df = 0.0f;
};

ResultColumns result_columns(float q_obs, const Moments& m);

// "%s %d %d %f %f %f %f\n": name, bounds and the four result columns.
std::string format_result_line(const Region& g, float q_obs, const Moments& m);
