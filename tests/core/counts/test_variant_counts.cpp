// A test's counts on hand-built trios: T/U by trait class, the burden score
// in the statistic's order, and its spread by trio or by family.
#include <gtest/gtest.h>

#include <cmath>

#include "core/counts/variant_counts.h"
#include "core/qc/trio_state.h"
#include "core/region/transmission.h"

namespace {

// Three trios at two variants, phenotypes 1, 1, 0: trio 0's father and trio
// 1's mother transmit at variant 0, trio 2's father does not at variant 1.
RunData three_trios()
{
    RunData d;
    d.n = 3;
    d.nall = 2;
    d.trio_state.reset(new uint8_t[6]);
    const uint8_t states[6] = {encode_trio_state(1, 1, 0), 0, encode_trio_state(1, 0, 1), 0, 0,
                               encode_trio_state(0, 1, 0)};
    for (int k = 0; k < 6; ++k)
        d.trio_state[static_cast<size_t>(k)] = states[k];
    d.pheno = {1.0f, 1.0f, 0.0f};
    return d;
}

} // namespace

TEST(VariantCounts, TestCountsScoreAndSpreadByTrioOrFamily)
{
    RunData d = three_trios();
    const ResidualTable resid = build_residual_table(build_expected_geno());
    const float centre = 2.0f / 3.0f;
    CountContext ctx;
    init_count_context(ctx, d, centre);
    ASSERT_TRUE(ctx.binary);
    const int32_t q[2] = {0, 1};
    const float w[2] = {2.0f, 4.0f};
    TestCountScratch sc;
    const TestCounts c = count_test(ctx, resid, q, w, 2, sc);
    EXPECT_EQ(c.tu.t, 2);
    EXPECT_EQ(c.tu.u, 1);
    EXPECT_EQ(c.tu.t_affected, 2);
    EXPECT_EQ(c.tu.u_affected, 0);
    EXPECT_EQ(c.tu.u_unaffected, 1);
    EXPECT_EQ(c.tu.t_paternal, 1);
    EXPECT_EQ(c.tu.t_maternal, 1);
    EXPECT_EQ(c.tu.u_paternal, 1);
    EXPECT_EQ(c.n_carrier_trios, 3);
    // Residuals 0.5, 0.5 at weight 2 and -0.5 at weight 4; r = 1/3, 1/3, -2/3.
    const float r1 = 1.0f - centre, r0 = 0.0f - centre;
    const float t0 = r1 * (0.5f * 2.0f), t2 = r0 * (-0.5f * 4.0f);
    EXPECT_EQ(c.score, t2 + (t0 + (t0 + 0.0f)));
    const double d0 = t0, d2 = t2;
    EXPECT_DOUBLE_EQ(c.score_var, d0 * d0 + d0 * d0 + d2 * d2);
    // Trios 0 and 1 one family: their terms share a sign.
    d.family = {0, 0, 1};
    d.n_families = 2;
    const TestCounts f = count_test(ctx, resid, q, w, 2, sc);
    EXPECT_EQ(f.score, c.score);
    EXPECT_DOUBLE_EQ(f.score_var, (d0 + d0) * (d0 + d0) + d2 * d2);
    // The scratch is left clean: the same test again gives the same.
    const TestCounts again = count_test(ctx, resid, q, w, 2, sc);
    EXPECT_DOUBLE_EQ(again.score_var, f.score_var);
}
