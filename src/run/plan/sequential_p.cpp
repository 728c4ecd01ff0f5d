/*
 * Turns the outcome of sequential resampling into a p-value and its relative standard error, with
 * one estimate for a run stopped by its hits and another for one that reached the maximum.
 */
#include "run/plan/sequential_p.h"

#include <cmath>

SequentialP sequential_p(int64_t hits, int64_t exceed, int64_t stop_at, int64_t n_max)
{
    SequentialP s;
    double m = 0.0;
    if (stop_at > 0) {
        s.n_resamples = stop_at;
        s.n_exceed = hits;
        // 100 hits after 2000 resamples give p = 0.05 and rel_se = sqrt(0.95 / 100), about 0.097.
        s.p = static_cast<double>(hits) / static_cast<double>(stop_at);
        m = static_cast<double>(hits);
    } else {
        s.n_resamples = n_max;
        s.n_exceed = exceed;
        // 3 exceedances in 999 resamples give p = 4 / 1000 and m = 4; with none, p is 1 / 1000 and
        // m is 1, so the root never divides by zero.
        s.p = (1.0 + static_cast<double>(exceed)) / (1.0 + static_cast<double>(n_max));
        m = 1.0 + static_cast<double>(exceed);
    }
    s.rel_se = std::sqrt((1.0 - s.p) / m);
    return s;
}
