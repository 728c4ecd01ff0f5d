// compute_moments for several series at once, each with the bits the one-
// series loop gives: every series keeps its own sums in resample order, and
// the series only advance side by side, so the additions of one do not wait
// for the previous one's (the loop is bound by their latency, not their
// number). Each series gets its moments over its n resamples, its moments
// over the observed value followed by the n resamples (calibration_moments
// in core/omnibus/minp.h), and the count of resamples at least the observed one
// (empirical_pvalue's count).
#pragma once
#include <cstdint>

#include "core/stat/moments.h"

struct SeriesMoments {
    Moments plain;        // compute_moments(series, n)
    Moments with_obs;     // compute_moments of {obs, series...}, n + 1 values
    int64_t at_least = 0; // #{k : series[k] >= obs}
};

// series[i][0 .. n-1] and obs[i] for i < count; out has count entries.
// With plain false only with_obs is filled (the others are left as they
// are), at about half the work.
void moments_of_series(const float* const* series, const float* obs, int32_t count, int32_t n,
                       SeriesMoments* out, bool plain = true);

// The calibration moments (with_obs) of the 8 series mix_i[k] = (1 - rho_i)
// x a[k] + rho_i x b[k] in single precision, observed value obs_i first,
// without holding the mixes: the bits of moments_of_series on them.
void mixed_moments_with_obs(const float* a, const float* b, int32_t n, const float* rho,
                            const float* obs, Moments* with_obs);
