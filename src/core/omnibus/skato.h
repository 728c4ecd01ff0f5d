// The optimal mix of the variance-component and burden statistics:
// Q_rho = (1 - rho) Q_vc + rho Q_burden over a fixed grid, each scaled by
// its own resampled moments, the smallest of the rho p-values calibrated on
// the same resamples.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/stat/moments_lanes.h"

inline constexpr std::array<float, 8> skato_rho = {0.0f,  0.01f, 0.04f, 0.09f,
                                                   0.16f, 0.25f, 0.5f,  1.0f};

// (1 - rho) * q_vc + rho * q_burden in single precision: rho 0 gives q_vc
// and rho 1 q_burden exactly.
inline float skato_mix(float q_vc, float q_burden, float rho)
{
    return (1.0f - rho) * q_vc + rho * q_burden;
}

// Each rho is calibrated on calibration_moments (core/omnibus/minp.h).
struct SkatoResult {
    double p = 0.0;         // (1 + #{k : min_rho p_k <= min_rho p_obs}) / (n_perm + 1)
    double min_p = 0.0;     // the smallest observed rho p-value on those scales
    float best_rho = 0.0f;  // its rho (the first of equal ones)
};

// From the observed statistics and the n_perm resampled ones of each,
// resample k of one drawn with the same signs as resample k of the other.
// scratch is reused between regions.
// reference: a tail per resample and rho (p_minp); else p_minp_scaled, the
// same value.
struct SkatoScratch {
    std::vector<float> q;  // n_perm per rho
    std::vector<double> p;
    std::vector<float> order;
    std::vector<uint8_t> hit;
    std::vector<float> with_obs;
};
SkatoResult skato(float q_vc, float q_burden, const float* vc_p, const float* burden_p,
                  int32_t n_perm, SkatoScratch& scratch, bool reference = false);

// skato on the fast path (reference false) with, for the best rho, what its
// result line needs: the moments and the count of its mixed resamples
// (those of scratch.q at that rho), taken for every rho in one pass.
// best_index is the best rho's place in skato_rho.
struct SkatoBest {
    SeriesMoments moments;
    size_t best_index = 0;
};
SkatoResult skato_fast(float q_vc, float q_burden, const float* vc_p, const float* burden_p,
                       int32_t n_perm, SkatoScratch& scratch, SkatoBest& best);
