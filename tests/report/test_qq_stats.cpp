// The genomic inflation factor and the band of uniform order statistics,
// against values known without the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <gsl/gsl_cdf.h>

#include "report/qq_stats.h"

TEST(GenomicInflation, KnownValues)
{
    // Uniform quantiles i / (n + 1) with n odd: the median p is 1/2, whose
    // chi-square(1) quantile is the median itself.
    std::vector<double> uniform;
    for (int i = 1; i <= 999; ++i)
        uniform.push_back(i / 1000.0);
    EXPECT_NEAR(genomic_inflation(uniform), 1.0, 1e-12);

    // Chi-square(1) quantiles are squared normal quantiles: qchisq(1 - p, 1)
    // = z(1 - p/2)^2, with z(0.975) = 1.959964, z(0.9) = 1.281552, z(0.75) =
    // 0.674490. All p equal 0.05: 1.959964^2 / 0.674490^2.
    EXPECT_NEAR(genomic_inflation(std::vector<double>(7, 0.05)), 8.4439465, 1e-6);

    // Even count: the two middle p-values 0.2 and 0.5 have quantiles
    // 1.281552^2 and 0.674490^2; their mean over the latter.
    EXPECT_NEAR(genomic_inflation({0.7, 0.01, 0.5, 0.2}), 2.3050593, 1e-6);

    // NA (NaN) values are left out; none left is no factor at all.
    const double na = std::nan("");
    EXPECT_NEAR(genomic_inflation({na, 0.05, na}), 8.4439465, 1e-6);
    EXPECT_TRUE(std::isnan(genomic_inflation({na, na})));
    EXPECT_TRUE(std::isnan(genomic_inflation({})));
    // p = 0 has an infinite quantile; it counts like any small p-value.
    EXPECT_NEAR(genomic_inflation({0.0, 0.5, 1.0}), 1.0, 1e-12);
}

TEST(OrderBand, ClosedFormsAtTheEnds)
{
    // The smallest of n uniforms: P(U(1) <= x) = 1 - (1 - x)^n; the largest:
    // P(U(n) <= x) = x^n.
    for (size_t n : {1u, 2u, 30u, 1000u, 20000u}) {
        const double dn = static_cast<double>(n);
        const OrderBand first = order_band(1, n);
        EXPECT_NEAR(first.lower / (1 - std::pow(0.975, 1 / dn)), 1, 1e-7) << n;
        EXPECT_NEAR(first.upper / (1 - std::pow(0.025, 1 / dn)), 1, 1e-7) << n;
        EXPECT_DOUBLE_EQ(first.expected, 1 / (dn + 1));
        const OrderBand last = order_band(n, n);
        EXPECT_NEAR(last.lower, std::pow(0.025, 1 / dn), 1e-9) << n;
        EXPECT_NEAR(last.upper, std::pow(0.975, 1 / dn), 1e-9) << n;
    }
}

TEST(OrderBand, HoldsNinetyFivePercentWhereTheLibraryInverseGivesUp)
{
    // GSL's Beta inverse returns NaN for these ranks (among many others).
    struct Case {
        size_t i, n;
    };
    for (const Case c : {Case{941, 1000}, Case{32, 1000}, Case{9, 5000}, Case{2541, 5000},
                         Case{6, 20000}, Case{10000, 20000}, Case{4, 100000}}) {
        const double a = static_cast<double>(c.i);
        const double b = static_cast<double>(c.n - c.i + 1);
        const OrderBand band = order_band(c.i, c.n);
        ASSERT_TRUE(std::isfinite(band.lower) && std::isfinite(band.upper)) << c.i << " " << c.n;
        EXPECT_LT(band.lower, band.expected);
        EXPECT_GT(band.upper, band.expected);
        EXPECT_NEAR(gsl_cdf_beta_P(band.lower, a, b), 0.025, 1e-9) << c.i << " " << c.n;
        EXPECT_NEAR(gsl_cdf_beta_Q(band.upper, a, b), 0.025, 1e-9) << c.i << " " << c.n;
        // Rank i from the bottom mirrors rank n - i + 1 from the top.
        const OrderBand mirror = order_band(c.n - c.i + 1, c.n);
        EXPECT_NEAR(band.lower, 1 - mirror.upper, 1e-9);
    }
}
