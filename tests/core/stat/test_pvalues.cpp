#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gsl/gsl_errno.h>

#include "core/stat/pvalues.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// The program runs with the GSL error handler off; so do these tests.
struct GslHandlerOff : testing::Test {
    gsl_error_handler_t* old = nullptr;
    void SetUp() override { old = gsl_set_error_handler_off(); }
    void TearDown() override { gsl_set_error_handler(old); }
};

using ChisqUpperTail = GslHandlerOff;
using Pvalues = GslHandlerOff;

} // namespace

TEST_F(ChisqUpperTail, MatchesAnIndependentComputation)
{
    // P(chi2(df) > stat) = Gamma(df/2, stat/2) / Gamma(df/2), computed with
    // mpmath's regularized incomplete gamma at 40 digits.
    struct Row {
        double stat, df, want;
    };
    const Row rows[] = {
        {3.841459, 1, 4.9999994653195766e-2},   // the textbook 5 % point
        {1381.551056, 2, 9.9999989821370195e-301},
        {1400, 1, 2.1010145162642175e-306},
        {1380, 10, 2.0630697080063909e-290},
        {40, 18.8, 2.9974155994540612e-3},
        {0.5, 3, 9.1889141165467586e-1},
        {1e-05, 0.5, 9.4782998241933337e-1},
        {30, 36, 7.4885875207536886e-1},
        {10300, 1e4, 1.76381174473454e-2},
        {1e6, 1e6, 4.998119368033945e-1},
        {1e-30, 1e-30, 3.4596742152739894e-29},
        {2.0, 2.0, 3.6787944117144232e-1},
        {7.5, 0.25, 8.2151352141655265e-4},
    };
    for (const Row& r : rows) {
        const double got = chisq_upper_tail(r.stat, r.df);
        EXPECT_NEAR(got / r.want, 1.0, 1e-9) << "stat " << r.stat << " df " << r.df;
    }
    // With 2 degrees of freedom the tail is exp(-stat / 2): near 1e-300 and
    // far below 1 - CDF's reach.
    for (double stat : {2.0, 100.0, 1000.0, 1381.0, 1400.0}) {
        EXPECT_NEAR(chisq_upper_tail(stat, 2) / std::exp(-stat / 2), 1.0, 1e-9) << stat;
    }
}

TEST_F(ChisqUpperTail, UndefinedAndLimitCases)
{
    struct Row {
        const char* what;
        double stat, df;
        double want;   // NaN: undefined
    };
    const Row rows[] = {
        {"statistic 0", 0, 3, 1},
        {"negative statistic", -1, 3, 1},
        {"negative statistic, fractional df", -1e30, 0.5, 1},
        {"underflows below the smallest double", 1e30, 1, 0},
        {"huge df, small statistic", 1, 1e30, 1},
        {"statistic +inf", inf, 3, not_a_number},
        {"statistic -inf", -inf, 3, not_a_number},
        {"statistic NaN", not_a_number, 3, not_a_number},
        {"df 0", 5, 0, not_a_number},
        {"negative df", 5, -2, not_a_number},
        {"df +inf", 5, inf, not_a_number},
        {"df NaN", 5, not_a_number, not_a_number},
        // The library gives up near the centre of a huge df (GSL_EMAXITER)...
        {"huge df at its centre", 5.6234132519034916e35, 5.6234132519034909e35, not_a_number},
        // ... and bounds only the absolute error where the tail is tiny in a tiny df.
        {"tiny df, tinier statistic", 1e-40, 1e-30, not_a_number},
    };
    for (const Row& r : rows) {
        const double got = chisq_upper_tail(r.stat, r.df);
        if (std::isnan(r.want))
            EXPECT_TRUE(std::isnan(got)) << r.what << ": " << got;
        else
            EXPECT_EQ(got, r.want) << r.what;
    }
}

TEST_F(Pvalues, EmpiricalCountsTiesAndSkipsNaN)
{
    const float q = 0.1f;
    // Ties (0.1f twice), larger values, smaller ones and a NaN that is not
    // "at least" anything.
    const std::vector<float> resampled = {0.1f, 0.05f, 2.0f, 0.1f, std::nanf(""), 0.0999999f, 7.0f};
    const int32_t n = static_cast<int32_t>(resampled.size());
    EXPECT_EQ(empirical_pvalue(q, resampled.data(), n), (1.0 + 4.0) / (1.0 + 7.0));
    EXPECT_EQ(empirical_pvalue(100.0f, resampled.data(), n), 1.0 / 8.0);
    EXPECT_EQ(empirical_pvalue(-std::numeric_limits<float>::max(), resampled.data(), n),
              7.0 / 8.0);
    EXPECT_TRUE(std::isnan(empirical_pvalue(q, resampled.data(), 0)));
    EXPECT_TRUE(std::isnan(empirical_pvalue(std::nanf(""), resampled.data(), n)));
    EXPECT_TRUE(std::isnan(
        empirical_pvalue(std::numeric_limits<float>::infinity(), resampled.data(), n)));
}

TEST_F(Pvalues, FromThePrintedColumnsAndAppendedBeforeTheLineEnd)
{
    ResultColumns c;
    c.scaled_stat = 3.841459f;     // float, as column 4 is computed
    c.scaled_df = 1.0f;
    c.kurtosis_stat = 1381.551056; // double, as column 6 is computed
    c.kurtosis_df = 2.0f;
    const std::vector<float> resampled = {1.0f, 3.0f, 3.0f};
    const PValues p = compute_pvalues(c, 3.0f, resampled.data(), 3);
    EXPECT_EQ(p.scaled, chisq_upper_tail(static_cast<double>(3.841459f), 1.0));
    EXPECT_NE(p.scaled, chisq_upper_tail(3.841459, 1.0));   // the float's value, not the text's
    EXPECT_EQ(p.kurtosis, chisq_upper_tail(1381.551056, 2.0));
    EXPECT_EQ(p.empirical, 0.75);

    std::string line = "G 1 2 3.841459 1.000000 1381.551056 2.000000\n";
    append_pvalues(line, p);
    EXPECT_EQ(line, "G 1 2 3.841459 1.000000 1381.551056 2.000000 4.999999e-02 9.999999e-301 "
                    "7.500000e-01\n");
    std::string undefined = "G 1 2 -not_a_number -not_a_number -not_a_number -not_a_number\n";
    append_pvalues(undefined, PValues{not_a_number, not_a_number, 1.0});
    EXPECT_EQ(undefined, "G 1 2 -not_a_number -not_a_number -not_a_number -not_a_number NA NA 1.000000e+00\n");
}
