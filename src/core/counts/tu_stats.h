// The transmission disequilibrium test of T transmitted and U untransmitted
// copies, and the odds ratio T/U with its exact interval.
#pragma once
#include <cstdint>

// (T - U)^2 / (T + U); NaN when T + U is 0.
double tdt_chisq(int64_t t, int64_t u);

// Its upper tail on one degree of freedom; NaN when T + U is 0.
double tdt_p(int64_t t, int64_t u);

// The two-sided exact binomial p of T out of T + U at 1/2: twice the
// smaller tail, at most 1; NaN when T + U is 0.
double tdt_exact_p(int64_t t, int64_t u);

// T/U (infinite when U is 0) and its 95 % interval from the Clopper-Pearson
// interval [lo, hi] of T / (T + U), as lo / (1 - lo) and hi / (1 - hi).
// All NaN when T + U is 0.
struct OddsRatio {
    double estimate, lo, hi;
};
OddsRatio tu_odds_ratio(int64_t t, int64_t u, double level = 0.95);
