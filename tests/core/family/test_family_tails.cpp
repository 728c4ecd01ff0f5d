// The burden's saddlepoint p_analytic when a region flips families: its
// Rademacher law is over families, b_f the sum of the family's trios'
// contributions r_t sum_c w_c G[t][c], not over trios.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/analytic/burden_saddlepoint.h"
#include "core/family/family_data.h"
#include "core/region/assemble.h"
#include "core/stat/region_analytic.h"

namespace {

TEST(FamilyTails, TheBurdenSaddlepointIsOverFamilySums)
{
    const std::vector<int32_t> sizes = {3, 1, 4, 2, 2, 1, 3, 1, 1, 4, 2, 3, 1, 2};
    HandData h = family_data(3, sizes, 60);
    h.region("ALL", 1, 60);
    const ResidualTable resid = build_residual_table(build_expected_geno());
    RunConfig cfg = region_config(0.15f, 0.5f, 1);
    cfg.plain = true;
    RegionWork w;
    ASSERT_TRUE(assemble_region(h.d, cfg, resid, 0, w));
    ASSERT_EQ(w.sign_unit, h.d.family.data());
    const int32_t n = h.d.n;
    const float centre = 0.25f;
    // The family scores in double, written out from the dense residuals.
    dense_residuals(w, n);
    const size_t m = static_cast<size_t>(w.n_selected);
    std::vector<double> by_family(static_cast<size_t>(h.d.n_families), 0.0), by_trio;
    for (size_t t = 0; t < static_cast<size_t>(n); ++t) {
        double b = 0.0;
        for (size_t c = 0; c < m; ++c)
            b += static_cast<double>(w.weight[c]) *
                 (static_cast<double>(h.d.pheno[t] - centre) * static_cast<double>(w.geno[t * m + c]));
        by_family[h.d.family[t]] += b;
        by_trio.push_back(b);
    }
    double v = 0.0;
    for (double b : by_family)
        v += b * b;
    RegionAnalytic scratch;
    for (double z : {1.5, 2.5, 3.2}) {
        SCOPED_TRACE(z);
        const float q = static_cast<float>(z * z * v);
        const double want = burden_saddlepoint_tail(by_family, static_cast<double>(q)).p;
        const double got = region_p_analytic(w, h.d.pheno, n, centre, 1, q, scratch);
        EXPECT_NEAR(got, want, 1e-10 * want);
        // The trios' law is another one: the test tells them apart.
        EXPECT_GT(std::fabs(burden_saddlepoint_tail(by_trio, static_cast<double>(q)).p - want),
                  1e-3 * want);
    }
}

} // namespace
