// What the plain and the AVX2 forms of the series moments share
// (moments_lanes.cpp, moments_lanes_avx2.cpp).
#pragma once
#include <cstdint>

#include "core/stat/moments.h"

// Series side by side: one vector of eight floats.
inline constexpr int32_t lane_group = 8;

// A series' moments from its mean and its sums of squared and fourth-power
// deviations over np values.
inline Moments finish_moments(float mean, float s2, float s4, float np)
{
    Moments m;
    m.perm_mean = mean;
    m.perm_var = s2 / np;
    m.perm_m4 = s4 / np;
    m.excess_kurtosis = m.perm_m4 / (m.perm_var * m.perm_var) - 3.0f;
    m.kurtosis_df = 12.0f / m.excess_kurtosis;
    return m;
}

#if defined(__x86_64__)
void mixed_avx2(const float* a, const float* b, int32_t n, const float* rho, const float* obs,
                Moments* with_obs);
#endif
