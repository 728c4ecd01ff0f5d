#include <gsl/gsl_errno.h>
#include <algorithm>
// The combination rules against hand-computed values: the Cauchy
// combination at both ends, the min-p count with ties and NaN, and the skato
// grid on resamples where the answer is known.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/omnibus/acat.h"
#include "core/omnibus/minp.h"
#include "core/omnibus/skato.h"
#include "core/stat/pvalues.h"

namespace {

TEST(Acat, MatchesHandValuesAndStaysFiniteAtBothEnds)
{
    struct Case {
        std::vector<double> p;
        double want;
        double rel;  // relative tolerance
    };
    const double nan = NAN;
    const std::vector<Case> cases = {
        {{0.5}, 0.5, 1e-15},
        {{0.3, 0.3}, 0.3, 1e-14},                     // equal p-values give that p
        {{0.01, 0.1}, 0.018222263151958407, 1e-12},  // (tan(.49 pi) + tan(.4 pi)) / 2
        {{0.2, 0.5, 0.9}, 0.6642088640594954, 1e-12},
        {{1e-300, 0.5}, 2e-300, 1e-12},  // T = 1/(2e-300 pi): p = 1/(T pi)
        {{1e-300, 1e-300}, 1e-300, 1e-12},
        {{1e-20, 0.9, 0.99}, 3e-20, 1e-6},  // the two large ones add a few units of T
        {{1.0}, 1.0, 0.0},       // alone, its own combination
        {{1.0, 1.0}, 0.5, 1e-15},  // of two, each taken as 1 - 1/2
        {{1.0, 0.9}, 0.8165700105881113, 1e-12},  // 1 taken as 1 - 1/2: (0 + tan(-.4 pi)) / 2
        {{1.0, 1.0, 1.0, 1.0}, 0.75, 1e-14},
        {{0.0, 0.5}, 0.0, 0.0},
        {{nan, 0.3}, 0.3, 1e-15},  // NA left out
    };
    for (const Case& c : cases) {
        const double got = p_acat(c.p);
        SCOPED_TRACE(testing::PrintToString(c.p));
        if (c.want == 0.0 || c.rel == 0.0)
            EXPECT_EQ(got, c.want);
        else
            EXPECT_NEAR(got, c.want, c.rel * c.want);
    }
    EXPECT_TRUE(std::isnan(p_acat(std::vector<double>{})));
    EXPECT_TRUE(std::isnan(p_acat(std::vector<double>{nan, nan})));
    // A test saying nothing (p = 1) does not drown a strong one.
    EXPECT_NEAR(p_acat(std::vector<double>{1.0, 1e-10}), 2e-10, 1e-18);
}

TEST(MinP, CountsTiesAndLeavesNaNOut)
{
    // Two tests, four resamples; observed min 0.05.
    const std::vector<double> obs = {0.2, 0.05};
    const std::vector<double> perm = {0.01, 0.5, 0.3, 0.9,    // test 1
                                      0.6, 0.05, NAN, 0.06};  // test 2
    // Per resample min: 0.01, 0.05 (a tie, counted), 0.3 (NaN left out), 0.06.
    EXPECT_DOUBLE_EQ(p_minp(obs, perm.data(), 4), 3.0 / 5.0);
    // A resample whose tests are all NaN is not counted; nor an NaN observed p.
    const std::vector<double> all_nan = {NAN, 0.5, 0.5, 0.5, NAN, 0.5, 0.5, 0.5};
    EXPECT_DOUBLE_EQ(p_minp(std::vector<double>{NAN, 0.5}, all_nan.data(), 4), 4.0 / 5.0);
    EXPECT_TRUE(std::isnan(p_minp(std::vector<double>{NAN, NAN}, perm.data(), 4)));
    EXPECT_TRUE(std::isnan(p_minp(obs, perm.data(), 0)));
    // p = 1 everywhere: every resample ties the observed.
    const std::vector<double> ones(8, 1.0);
    EXPECT_DOUBLE_EQ(p_minp(std::vector<double>{1.0, 1.0}, ones.data(), 4), 1.0);
}

TEST(MinP, TakesTheKurtosisScaleWhereDefinedElseTheScaledOne)
{
    // The resamples 0 x 9 and 10 with q_obs 5 (kurtosis defined).
    std::vector<float> q(10, 0.0f);
    q[9] = 10.0f;
    const Moments m = compute_moments(q.data(), 10);
    const ResultColumns c = result_columns(5.0f, m);
    EXPECT_EQ(test_pvalue(c), chisq_upper_tail(c.kurtosis_stat, double(c.kurtosis_df)));
    // 1, 2, 3, 4: negative excess kurtosis, so the scaled tail.
    const std::vector<float> flat = {1.0f, 2.0f, 3.0f, 4.0f};
    const ResultColumns f = result_columns(3.0f, compute_moments(flat.data(), 4));
    ASSERT_TRUE(std::isnan(chisq_upper_tail(f.kurtosis_stat, double(f.kurtosis_df))));
    EXPECT_EQ(test_pvalue(f), chisq_upper_tail(double(f.scaled_stat), double(f.scaled_df)));
}

TEST(MinP, TheBisectionGivesTheLoopsCountWithTies)
{
    // Three tests of 300 resamples drawn from few values (many ties), the
    // observed statistics at, between and beyond them.
    const int32_t n = 300;
    std::vector<std::vector<float>> q(3, std::vector<float>(n));
    uint32_t x = 12345;
    for (auto& t : q)
        for (float& v : t) {
            x = x * 1664525u + 1013904223u;
            v = static_cast<float>((x >> 24) % 9) * (1.0f + 0.5f * static_cast<float>(&t - &q[0]));
        }
    q[2][7] = NAN;  // a resample whose statistic is not a number
    for (float obs : {0.0f, 3.0f, 4.5f, 8.0f, 12.0f, 100.0f}) {
        SCOPED_TRACE(obs);
        std::vector<ScaledTest> tests;
        std::vector<double> p_obs, p_perm(3 * n);
        for (size_t j = 0; j < 3; ++j) {
            const Moments m = compute_moments(q[j].data(), n);
            const double p = test_pvalue(result_columns(obs * static_cast<float>(j + 1), m));
            tests.push_back({q[j].data(), m, p});
            p_obs.push_back(p);
            resampled_pvalues(q[j].data(), n, m, p_perm.data() + j * n);
        }
        std::vector<float> order;
        std::vector<uint8_t> hit;
        EXPECT_EQ(p_minp_scaled(tests, n, order, hit), p_minp(p_obs, p_perm.data(), n));
    }
}

TEST(MinP, ATestWithUndefinedTailsIsTakenAsTheLoopTakesIt)
{
    // Test 0 is all but constant (one carrier, rounding noise): a df in the
    // billions, where the tail gives up (NaN) near the centre. The others
    // are ordinary; the NaN must not spoil their count, nor theirs its.
    const int32_t n = 400;
    std::vector<std::vector<float>> q(3, std::vector<float>(n));
    uint32_t x = 777;
    for (size_t j = 0; j < 3; ++j)
        for (float& v : q[j]) {
            x = x * 1664525u + 1013904223u;
            v = j == 0 ? 1628.16f + 0.001f * static_cast<float>(static_cast<int>((x >> 20) % 31) - 15)
                       : static_cast<float>((x >> 16) % 1000) * 0.01f * static_cast<float>(j);
        }
    gsl_error_handler_t* const old = gsl_set_error_handler_off();
    for (float obs : {1.0f, 6.0f, 9.5f}) {
        SCOPED_TRACE(obs);
        std::vector<ScaledTest> tests;
        std::vector<double> p_obs, p_perm(3 * n);
        for (size_t j = 0; j < 3; ++j) {
            const Moments m = compute_moments(q[j].data(), n);
            const float o = j == 0 ? 1628.16f : obs * static_cast<float>(j);
            const double p = test_pvalue(result_columns(o, m));
            tests.push_back({q[j].data(), m, p});
            p_obs.push_back(p);
            resampled_pvalues(q[j].data(), n, m, p_perm.data() + j * n);
        }
        ASSERT_TRUE(std::any_of(p_perm.begin(), p_perm.begin() + n,
                                [](double v) { return std::isnan(v); }));
        std::vector<float> order;
        std::vector<uint8_t> hit;
        const double loop = p_minp(p_obs, p_perm.data(), n);
        EXPECT_GT(loop, 1.0 / (n + 1));
        EXPECT_EQ(p_minp_scaled(tests, n, order, hit), loop);
    }
    gsl_set_error_handler(old);
}

TEST(Skato, GridMixesAndCalibratesOnTheSameResamples)
{
    EXPECT_EQ(skato_rho.size(), 8u);
    EXPECT_EQ(skato_mix(3.5f, 7.25f, 0.0f), 3.5f);
    EXPECT_EQ(skato_mix(3.5f, 7.25f, 1.0f), 7.25f);
    // Equal statistics: every rho the same up to rounding, and the min over
    // rho calibrated as that one test: only the resample 10 is at least 5.
    // The scale is that of the observed and resampled statistics together.
    std::vector<float> q(10, 0.0f);
    q[9] = 10.0f;
    SkatoScratch s;
    const SkatoResult r = skato(5.0f, 5.0f, q.data(), q.data(), 10, s);
    EXPECT_EQ(skato(5.0f, 5.0f, q.data(), q.data(), 10, s, true).p, r.p);
    std::vector<float> with_obs;
    const double p5 = test_pvalue(result_columns(5.0f, calibration_moments(5.0f, q.data(), 10, with_obs)));
    EXPECT_NEAR(r.min_p, p5, 1e-6 * p5);
    EXPECT_NE(r.min_p, test_pvalue(result_columns(5.0f, compute_moments(q.data(), 10))));
    EXPECT_DOUBLE_EQ(r.p, 2.0 / 11.0);
    // A burden with nothing in it: rho 0 is the vc test itself and wins.
    const std::vector<float> zero(10, 0.0f);
    const SkatoResult z = skato(5.0f, 0.0f, q.data(), zero.data(), 10, s);
    // Q_rho = (1 - rho) Q_vc for rho < 1: the same p up to rounding.
    EXPECT_LT(z.best_rho, 1.0f);
    EXPECT_NEAR(z.min_p, r.min_p, 1e-6 * r.min_p);
}

} // namespace
