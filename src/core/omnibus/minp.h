// A region's tests calibrated together on the resamples they share.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/stat/moments.h"

// The p-value a vc or burden test gives a statistic on its chi-square
// scales: the kurtosis-scale tail where it is defined (not NaN), else the
// scaled one; the same rule for the observed and the resampled statistics.
double test_pvalue(const ResultColumns& c);

// The p-value of each of the n_perm resampled statistics Qstat_p on the
// scales of the moments m (into p, n_perm values).
void resampled_pvalues(const float* Qstat_p, int32_t n_perm, const Moments& m, double* p);

// (1 + #{k : minp_k <= minp_observed}) / (n_perm + 1), minp over the
// tests. p_obs holds one observed p per test, p_perm n_perm values per test,
// test after test. NaN p-values are left out of each minimum; a resample
// whose tests are all NaN is not counted. NaN without resamples or when
// every observed p is NaN.
double p_minp(std::span<const double> p_obs, const double* p_perm, int32_t n_perm);

// The scale a test is calibrated on: the moments of its observed and its
// n_perm resampled statistics together (observed first). With the
// resamples' moments alone, the observed statistic would be scaled by
// moments it took no part in and every resample by moments it did: for a
// min over tests of different scales that favours the observed one, most in
// the far tail (twice the nominal rate at 0.001 with 1000 resamples on a
// null study). Over all n_perm + 1, observed and resampled are exchangeable.
Moments calibration_moments(float q_obs, const float* Qstat_p, int32_t n_perm,
                            std::vector<float>& scratch);

// One test as p_minp_scaled sees it: its n_perm resampled statistics, their
// moments and its observed p.
struct ScaledTest {
    const float* q = nullptr;
    Moments m;
    double p_obs = 0.0;
};

// p_minp of the tests' test_pvalue's, without a tail per resample: a test's
// p falls as its statistic rises, so the resamples at most minp_observed
// are a top run of its statistics, found by bisection over them sorted
// (ties kept together). A test with a NaN tail on the way is taken
// resample by resample as the loop takes it (one tail per distinct
// statistic); the others keep their bisection. sorted and hit are scratch.
double p_minp_scaled(std::span<const ScaledTest> tests, int32_t n_perm,
                     std::vector<float>& sorted, std::vector<uint8_t>& hit);
