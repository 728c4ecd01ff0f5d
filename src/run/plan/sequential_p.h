// The sequential resampling p-value (Besag and Clifford 1991): resamples are
// drawn until the h-th one whose statistic reaches the observed one, or
// until the most allowed. Stopped at the h-th such exceedance after L
// resamples, p = h / L; at the maximum N with x exceedances (x < h),
// p = (1 + x) / (N + 1). Never 0.
//
// The relative standard error: stopped by hits, L is negative binomial and
// the error of h / L is about sqrt((1 - p) / h); at the maximum the count is
// binomial, sqrt(p (1 - p) / N) / p, taken as sqrt((1 - p) / (1 + x)) with
// the estimate p = (1 + x) / (N + 1). In both, sqrt((1 - p) / m) with m the
// hits the estimate rests on (h, or 1 + x).
#pragma once
#include <cstdint>
#include <limits>

struct SequentialP {
    double p = std::numeric_limits<double>::quiet_NaN();
    int64_t n_resamples = 0;  // L, or N at the maximum
    int64_t n_exceed = 0;     // h, or x at the maximum
    double rel_se = std::numeric_limits<double>::quiet_NaN();
};

// stop_at: the resamples drawn when the h-th exceedance came (> 0), or -1
// when the maximum n_max was reached with exceed exceedances.
SequentialP sequential_p(int64_t hits, int64_t exceed, int64_t stop_at, int64_t n_max);
