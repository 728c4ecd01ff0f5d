// The TADA factors of one class against GSL's densities and a plain
// quadrature, and the Bayesian FDR of a short list worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <gsl/gsl_cdf.h>

#include "core/tada/bayes_fdr.h"
#include "core/tada/tada_bf.h"
#include "core/tada/tada_reference.h"

namespace {

// The two classes of He et al. 2013, and one whose two priors of q differ.
TadaClassPrior lof()
{
    return {"LoF", 0.074, 20, 1, 2.3, 4.0, 0.1, 200, 0.1, 200};
}
TadaClassPrior mis3()
{
    return {"mis3", 0.32, 4.7, 1, 1.0, 1000, 0.5, 100, 0.5, 100};
}
TadaClassPrior apart()
{
    return {"apart", 0.5, 5, 2, 3, 2, 0.3, 150, 0.8, 400};
}

} // namespace

TEST(TadaBF, DeNovoFactorIsTheDensityRatio)
{
    struct Case {
        double x, n, mu;
    };
    const Case cases[] = {{0, 2231, 2.355e-05}, {1, 2231, 7.4e-05}, {6, 2231, 6.55e-05}, {3, 100, 1e-6},
                          {0, 0, 1e-5},         {12, 5000, 3e-4}};
    for (const TadaClassPrior& c : {lof(), mis3(), apart()})
        for (const Case& k : cases) {
            const double want = k.n == 0 ? 1 : reference_bf_dn(k.x, k.n, k.mu * c.mu_frac, c);
            EXPECT_NEAR(std::exp(tada_log_bf_dn(k.x, k.n, k.mu * c.mu_frac, c)) / want, 1, 1e-10)
                << c.name << " x=" << k.x << " n=" << k.n;
        }
    // Far beyond the range of a double as a ratio, finite as a log.
    const double big = tada_log_bf_dn(300, 2231, 1e-5, lof());
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_GT(big, 1000);
}

TEST(TadaBF, CaseControlFactorMatchesPlainQuadrature)
{
    struct Case {
        double x_case, x_ctrl;
    };
    // Zero counts (the q^(rho - 1) end), the narrow peaks of large counts,
    // counts whose peak lies near the upper end of q.
    const Case cases[] = {{0, 0}, {1, 0}, {0, 4}, {4, 0}, {2, 5}, {44, 70}, {30, 177}, {171, 536}, {398, 739}};
    TadaWork work;
    for (const TadaClassPrior& c : {lof(), mis3(), apart()})
        for (const Case& k : cases) {
            double log_bf = 0;
            ASSERT_TRUE(tada_log_bf_cc(k.x_case, k.x_ctrl, 2934, 6730, c, work, log_bf));
            const double want = reference_bf_cc(k.x_case, k.x_ctrl, 2934, 6730, c);
            EXPECT_NEAR(std::exp(log_bf) / want, 1, 1e-7) << c.name << " " << k.x_case << "/" << k.x_ctrl;
        }
}

TEST(TadaBF, NoCasesNoEvidence)
{
    // Without cases or controls the integral is the prior mass of q in
    // [1e-8, 0.1], a good deal below 1 for a shape of 0.1.
    TadaWork work;
    for (const TadaClassPrior& c : {lof(), mis3(), apart()}) {
        double log_bf = 1;
        ASSERT_TRUE(tada_log_bf_cc(0, 0, 0, 0, c, work, log_bf));
        const double mass = gsl_cdf_gamma_P(0.1, c.rho1, 1 / c.nu1) - gsl_cdf_gamma_P(1e-8, c.rho1, 1 / c.nu1);
        EXPECT_NEAR(log_bf, std::log(mass), 1e-9) << c.name;
    }
}

TEST(BayesFdr, OrderPpaAndRunningMean)
{
    // pi0 = 0.5: PPA = BF / (1 + BF).
    const std::vector<double> bf = {1, 9, 0.25, 9, 3};
    std::vector<double> log_bf;
    for (double v : bf)
        log_bf.push_back(std::log(v));
    const BayesFdr r = bayes_fdr(log_bf, 0.5);
    EXPECT_EQ(r.order, (std::vector<size_t>{1, 3, 4, 0, 2}));   // ties in input order
    const double not_risk[] = {0.5, 0.1, 0.8, 0.1, 0.25};
    for (size_t g = 0; g < bf.size(); ++g)
        EXPECT_NEAR(r.ppa[g], 1 - not_risk[g], 1e-15);
    const double q_by_rank[] = {0.1, 0.1, 0.45 / 3, 0.95 / 4, 1.75 / 5};
    for (size_t i = 0; i < bf.size(); ++i)
        EXPECT_NEAR(r.qvalue[r.order[i]], q_by_rank[i], 1e-15) << i;
    // 1 - PPA of a factor of e^100 is not lost to 1 - PPA rounding to 0.
    const BayesFdr huge = bayes_fdr({100.0}, 0.94);
    EXPECT_GT(huge.qvalue[0], 0);
    EXPECT_NEAR(std::log(huge.qvalue[0]), std::log(0.94 / 0.06) - 100, 1e-9);
}
