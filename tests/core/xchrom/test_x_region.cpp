// A region of one autosomal and one X variant with the same hand-built trio
// states: residuals and parental frequencies worked out by hand, the same
// from the carrier lists and from the reference loops.
#include <gtest/gtest.h>

#include <gsl/gsl_randist.h>

#include "core/carriers/carrier_lists.h"
#include "core/region/assemble.h"
#include "core/region/parent_freq.h"
#include "core/region/region_data.h"
#include "store/store_format.h"
#include "core/xchrom/x_state.h"

TEST(XRegion, HandWorkedResidualsAndFrequenciesOnListsAndReference)
{
    // States (offspring, first, second parent) and roles:
    //   t0 son 1 of father 1, mother 1     X +0.5   autosome  0
    //   t1 son 0 of father 0, mother 1     X -0.5   autosome -0.5
    //   t2 son 1 of father 0, mother 2     X  0     autosome  0
    //   t3 daughter 2, mother 1 first, father 1   X +0.5   autosome +1
    //   t4 daughter 1 of father 1, mother 0       X  0     autosome +0.5
    //   t5 not tested on X, cleared
    // Parental count 2+1+2+2+1 = 8: autosome 9/25, X 9/19.
    HandData h(6, 2);
    const int codes[5][3] = {{1, 1, 1}, {0, 0, 1}, {1, 0, 2}, {2, 1, 1}, {1, 1, 0}};
    for (int t = 0; t < 5; ++t)
        for (int q = 0; q < 2; ++q)
            h.set(t, q, codes[t][0], codes[t][1], codes[t][2]);
    h.region("R", 1, 2);
    RunData& d = h.d;
    d.variant_model = {model_autosome, model_x};
    const XTrio son = x_trio(sex_male, sex_male, sex_female);
    const XTrio first = x_trio(sex_female, sex_female, sex_male);
    const XTrio second = x_trio(sex_female, sex_male, sex_female);
    d.x_role = {x_role_of(son), x_role_of(son), x_role_of(son), x_role_of(first),
                x_role_of(second), 0};
    d.parent_alleles = {8, 8};
    d.carriers = carriers_from_rows(d.trio_state.get(), d.n, 0, d.nall);

    const float want_resid[2][5] = {{0.0f, -0.5f, 0.0f, 1.0f, 0.5f},
                                    {0.5f, -0.5f, 0.0f, 0.5f, 0.0f}};
    const float want_pf[2] = {static_cast<float>(9.0 / 25.0), static_cast<float>(9.0 / 19.0)};
    EXPECT_EQ(want_pf[1], 0.47368422f);
    const ResidualTable resid = build_residual_table(build_expected_geno());
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "reference" : "lists");
        RunConfig cfg = region_config(1.0f, 1.0f, 0);
        cfg.plain = plain;
        RegionWork w;
        ASSERT_TRUE(assemble_region(d, cfg, resid, 0, w));
        ASSERT_EQ(w.n_selected, 2);
        dense_residuals(w, d.n);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(w.pf[static_cast<size_t>(c)], want_pf[c]) << c;
            EXPECT_EQ(w.weight[static_cast<size_t>(c)],
                      static_cast<float>(gsl_ran_beta_pdf(static_cast<double>(want_pf[c]), 1.0, 25.0)));
            for (int t = 0; t < 5; ++t)
                EXPECT_EQ(w.geno[static_cast<size_t>(t) * 2 + static_cast<size_t>(c)],
                          want_resid[c][t])
                    << "trio " << t << " variant " << c;
            EXPECT_EQ(w.geno[5 * 2 + static_cast<size_t>(c)], 0.0f);
        }
    }
    const std::vector<float> pf = parental_frequencies(d);
    EXPECT_EQ(pf[0], want_pf[0]);
    EXPECT_EQ(pf[1], want_pf[1]);
}
