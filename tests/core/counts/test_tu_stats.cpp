// The TDT of T and U and the odds ratio's exact interval, against binomial
// sums made term by term here.
#include <gtest/gtest.h>

#include <cmath>

#include "core/counts/tu_stats.h"

namespace {

// P(X >= k) and P(X <= k) for X ~ Binomial(n, p), summed term by term.
double upper(int n, int k, double p)
{
    double s = 0.0;
    for (int i = k; i <= n; ++i)
        s += std::exp(std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) +
                      i * std::log(p) + (n - i) * std::log1p(-p));
    return s;
}
double lower(int n, int k, double p)
{
    return 1.0 - upper(n, k + 1, p);
}

} // namespace

TEST(TuStats, TdtChiSquareAndExactP)
{
    EXPECT_DOUBLE_EQ(tdt_chisq(3, 0), 3.0);
    EXPECT_DOUBLE_EQ(tdt_chisq(10, 4), 36.0 / 14.0);
    EXPECT_NEAR(tdt_p(3, 0), 0.083264516, 1e-9);
    EXPECT_NEAR(tdt_p(1, 0), 0.317310508, 1e-9);
    EXPECT_TRUE(std::isnan(tdt_chisq(0, 0)) && std::isnan(tdt_p(0, 0)) &&
                std::isnan(tdt_exact_p(0, 0)));
    for (auto [t, u] : {std::pair{3, 0}, {10, 4}, {4, 10}, {7, 7}, {0, 12}, {25, 40}}) {
        SCOPED_TRACE(testing::Message() << t << ":" << u);
        const int n = t + u, k = std::min(t, u);
        EXPECT_NEAR(tdt_exact_p(t, u), std::min(1.0, 2.0 * lower(n, k, 0.5)), 1e-12);
    }
}

// The Clopper-Pearson bounds of T / (T + U) are where the binomial tails
// reach 2.5 %: P(X >= T | lo) and P(X <= T | hi); the odds are p / (1 - p).
TEST(TuStats, OddsRatioIntervalIsTheExactBinomials)
{
    for (auto [t, u] : {std::pair{10, 4}, {4, 10}, {1, 1}, {30, 12}, {2, 9}}) {
        SCOPED_TRACE(testing::Message() << t << ":" << u);
        const OddsRatio o = tu_odds_ratio(t, u);
        EXPECT_DOUBLE_EQ(o.estimate, static_cast<double>(t) / u);
        const double lo = o.lo / (1.0 + o.lo), hi = o.hi / (1.0 + o.hi);
        EXPECT_NEAR(upper(t + u, t, lo), 0.025, 1e-9);
        EXPECT_NEAR(lower(t + u, t, hi), 0.025, 1e-9);
        EXPECT_LT(o.lo, o.estimate);
        EXPECT_GT(o.hi, o.estimate);
    }
    // No untransmitted copy: infinite ratio and upper bound; the lower bound
    // solves p^T = 0.025.
    const OddsRatio all = tu_odds_ratio(5, 0);
    EXPECT_TRUE(std::isinf(all.estimate) && std::isinf(all.hi));
    const double p = std::pow(0.025, 1.0 / 5.0);
    EXPECT_NEAR(all.lo, p / (1.0 - p), 1e-9);
    // No transmitted copy: 0, from 0, and the upper bound solves (1 - p)^U = 0.025.
    const OddsRatio none = tu_odds_ratio(0, 5);
    EXPECT_EQ(none.estimate, 0.0);
    EXPECT_EQ(none.lo, 0.0);
    const double q = 1.0 - std::pow(0.025, 1.0 / 5.0);
    EXPECT_NEAR(none.hi, q / (1.0 - q), 1e-9);
    EXPECT_TRUE(std::isnan(tu_odds_ratio(0, 0).estimate));
}
