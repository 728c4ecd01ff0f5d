/*
 * Checks how assemble_region turns hand-made trio codes into the numbers for one region, and how
 * pheno_centre picks a centre from the phenotypes. An assembly test fills a HandData, adds a
 * region and calls assemble_region with cut-offs and the shared residual table, then reads the
 * results from a RegionWork. There pf_temp has a frequency for each variant in the region, while
 * selected, pf, weight and geno cover just the variants that pass the filters. The return value
 * says whether enough variants passed. Many floats are compared exactly, so the precision and
 * order of the arithmetic matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gsl/gsl_randist.h>

#include "core/region/assemble.h"
#include "core/region/transmission.h"
#include "region_data.h"

namespace {

const ResidualTable& residuals()
{
    static const ResidualTable t = build_residual_table(build_expected_geno());
    return t;
}

std::string fixed6(float v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
    return buf;
}

// Two trios at one variant with parents (0, 1) and (1, 1): count 3, (3 + 1) / 9.
HandData two_trio_variant()
{
    HandData h(2, 1);
    h.set(0, 0, 1, 0, 1);
    h.set(1, 0, 1, 1, 1);
    h.region("R", 1, 1);
    return h;
}

TEST(AssembleFrequency, CountsBothParentsOverFourNPlusOne)
{
    HandData h = two_trio_variant();
    RegionWork w;
    // Cut-offs of 1 let this variant through, as neither its frequency nor its error rate of 0 is
    // above 1; the last number is the minimum variant count.
    ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 1.0f, 1), residuals(), 0, w));
    ASSERT_EQ(w.pf_temp.size(), 1u);
    EXPECT_EQ(w.pf_temp[0], 0.44444445f);
    ASSERT_EQ(w.n_selected, 1);
    EXPECT_EQ(w.pf[0], 0.44444445f);
}

TEST(AssembleFrequency, ClearedTrioStillCountsInTheDenominator)
{
    HandData h(2, 1);
    // Trio 1 stays cleared; trio 2 has parents (1, 1): (2 + 1) / 9.
    h.set(1, 0, 1, 1, 1);
    h.region("R", 1, 1);
    RegionWork w;
    ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 1.0f, 1), residuals(), 0, w));
    EXPECT_EQ(w.pf_temp[0], static_cast<float>(3.0 / 9.0));
    // The cleared trio's residual is 0; the other's is 1 - 1.
    ASSERT_EQ(w.geno.size(), 2u);
    EXPECT_EQ(w.geno[0], 0.0f);
    EXPECT_EQ(w.geno[1], 0.0f);
}

TEST(AssembleFrequency, AllParentsZeroGivesOneOverFourNPlusOne)
{
    for (int32_t n : {1, 2, 3, 24, 100}) {
        HandData h(n, 1);
        h.region("R", 1, 1);
        RegionWork w;
        ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 0.0f, 1), residuals(), 0, w))
            << "n=" << n;
        // The quotient is formed in double and rounded to float once; for n = 24 it is 1 / 97.
        EXPECT_EQ(w.pf_temp[0], static_cast<float>(1.0 / (4.0 * n + 1.0))) << "n=" << n;
        // Residuals all 0, but the variant still counts.
        ASSERT_EQ(w.n_selected, 1);
        for (float g : w.geno)
            EXPECT_EQ(g, 0.0f);
    }
}

TEST(AssembleFrequency, NoTriosGivesFrequencyOne)
{
    HandData h(0, 1);
    h.region("R", 1, 1);
    RegionWork w;
    // With no trios the frequency is (0 + 1) / (0 + 1) = 1, which is above 0.99, so no variant is
    // left to meet the minimum of 1. pf_temp is filled all the same.
    EXPECT_FALSE(assemble_region(h.d, region_config(0.99f, 1.0f, 1), residuals(), 0, w));
    EXPECT_EQ(w.pf_temp[0], 1.0f);
    ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 1.0f, 1), residuals(), 0, w));
    EXPECT_EQ(w.n_selected, 1);
    EXPECT_TRUE(w.geno.empty());
}

TEST(AssembleWeight, TwentyFourZeroTriosGiveTheDocumentedWeight)
{
    HandData h(24, 1);
    h.region("R", 1, 1);
    RegionWork w;
    ASSERT_TRUE(assemble_region(h.d, region_config(0.05f, 0.0f, 1), residuals(), 0, w));
    // The frequency is 1 / 97, and the weight below is 25 * (96 / 97)^24.
    EXPECT_EQ(w.pf[0], 0.010309278f);
    ASSERT_EQ(w.weight.size(), 1u);
    EXPECT_EQ(fixed6(w.weight[0]), "19.495213");
}

TEST(AssembleWeight, IsTheBetaOneTwentyFiveDensityOfTheFrequency)
{
    // (trios, parental allele count): frequencies from about 0.01 to 0.6.
    const struct {
        int32_t n;
        int count;
    } cases[] = {{24, 0}, {10, 3}, {25, 49}, {2, 3}, {1, 2}};
    for (const auto& k : cases) {
        HandData h(k.n, 1);
        // Spreads the count over the trios, two alleles each and a single one at the end: 3
        // becomes (1, 1) and (1, 0). A count above 2 * n would not fit; trios left over stay
        // cleared and add nothing.
        int left = k.count;
        for (int32_t t = 0; t < k.n && left > 0; ++t) {
            const int a = left >= 2 ? 1 : left;
            const int b = left >= 2 ? 1 : 0;
            h.set(t, 0, 1, a, b);
            left -= a + b;
        }
        h.region("R", 1, 1);
        RegionWork w;
        ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 0.0f, 1), residuals(), 0, w));
        const double p = (k.count + 1.0) / (4.0 * k.n + 1.0);
        EXPECT_EQ(w.pf[0], static_cast<float>(p)) << "n=" << k.n << " count=" << k.count;
        // Beta(1, 25) has density 25 * (1 - p)^24. It is taken at the stored float frequency, as
        // the rounding of p would otherwise add to the difference.
        const double expect = 25.0 * std::pow(1.0 - static_cast<double>(w.pf[0]), 24.0);
        EXPECT_NEAR(static_cast<double>(w.weight[0]), expect, expect * 1e-5) << "n=" << k.n << " count=" << k.count;
    }
}

// One work area reused region after region remembers the densities it has
// computed: with more distinct frequencies than it has room for, and the
// regions taken twice in two orders, every weight is still its own density.
TEST(AssembleWeight, AReusedWorkAreaGivesEveryFrequencyItsOwnDensity)
{
    const int32_t n = 300, nall = 600;
    HandData h(n, nall);
    for (int32_t q = 0; q < nall; ++q) {
        // Counts 0 to 598 give 599 different frequencies, (count + 1) / 1201, and variant 599
        // repeats count 0. The largest count uses 299 of the 300 trios.
        const int count = q % 599;
        for (int32_t t = 0; t < count / 2; ++t)
            h.set(t, q, 1, 1, 1);
        if (count % 2)
            h.set(count / 2, q, 1, 1, 0);
    }
    for (int32_t r = 0; r < 6; ++r) {
        std::string name = "R";
        name += std::to_string(r);
        h.region(name, 100 * r + 1, 100 * r + 100);
    }
    RegionWork w;
    // Region 5 comes twice in a row, and the second round takes the regions in a different order,
    // so densities are asked for again both at once and after others have come between.
    for (const int32_t j : {0, 1, 2, 3, 4, 5, 5, 3, 1, 4, 2, 0}) {
        ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 0.0f, 1), residuals(), j, w));
        ASSERT_EQ(w.weight.size(), 100u);
        // The weight must be the double density narrowed to float, with no tolerance to hide a
        // density remembered for a neighbouring frequency.
        for (size_t c = 0; c < w.weight.size(); ++c)
            ASSERT_EQ(w.weight[c], static_cast<float>(gsl_ran_beta_pdf(
                                       static_cast<double>(w.pf[c]), 1.0, 25.0)))
                << "region " << j << " variant " << w.selected[c] + 1;
    }
}

TEST(AssembleWeight, NearOneHalfTheWeightIsTiny)
{
    // 50 / 101 is the closest trio data comes to 0.5; 25 * 0.5^24 is 1.49e-6.
    HandData h(25, 1);
    for (int32_t t = 0; t < 24; ++t)
        h.set(t, 0, 1, 1, 1);
    h.set(24, 0, 1, 1, 0);
    h.region("R", 1, 1);
    RegionWork w;
    ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 0.0f, 1), residuals(), 0, w));
    EXPECT_EQ(w.pf[0], static_cast<float>(50.0 / 101.0));
    // The density falls as the frequency rises, so just below one half the weight lies above the
    // value at one half; it is about 1.89e-6.
    EXPECT_GT(w.weight[0], 1.49e-6f);
    EXPECT_LT(w.weight[0], 2.0e-6f);
}

// One variant (frequency 0.44444445) with its per-variant values and the cut-offs.
struct FilterCase {
    const char* what;
    float pass, weight_ns, mend, maf_cutoff, mendel_cutoff;
    bool selected;
};

TEST(AssembleFilters, BoundariesAndInvalidValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pf = 0.44444445f;
    // The next float below pf, so a single step in the cut-off decides between kept and dropped.
    const float below_pf = std::nextafter(pf, 0.0f);
    const float tiny = std::numeric_limits<float>::denorm_min();
    // A NaN makes every ordered comparison false, so the filters have to act as conditions for
    // keeping a variant (above 0, at most the cut-off). Conditions for dropping it, such as at
    // most 0, would let NaN through. -0 equals 0 and fails as well.
    const FilterCase cases[] = {
        {"all pass", 1.0f, 1.0f, 0.0f, 0.5f, 0.1f, true},
        {"frequency equal to the cut-off", 1.0f, 1.0f, 0.0f, pf, 0.1f, true},
        {"frequency just above the cut-off", 1.0f, 1.0f, 0.0f, below_pf, 0.1f, false},
        {"error rate equal to the cut-off", 1.0f, 1.0f, 0.25f, 0.5f, 0.25f, true},
        {"error rate above the cut-off", 1.0f, 1.0f, 0.25f, 0.5f, std::nextafter(0.25f, 0.0f),
         false},
        {"pass 0", 0.0f, 1.0f, 0.0f, 0.5f, 0.1f, false},
        {"pass -0", -0.0f, 1.0f, 0.0f, 0.5f, 0.1f, false},
        {"pass negative", -1.0f, 1.0f, 0.0f, 0.5f, 0.1f, false},
        {"pass NaN", nan, 1.0f, 0.0f, 0.5f, 0.1f, false},
        {"pass smallest positive", tiny, 1.0f, 0.0f, 0.5f, 0.1f, true},
        {"weight 0", 1.0f, 0.0f, 0.0f, 0.5f, 0.1f, false},
        {"weight negative", 1.0f, -2.0f, 0.0f, 0.5f, 0.1f, false},
        {"weight NaN", 1.0f, nan, 0.0f, 0.5f, 0.1f, false},
        {"weight smallest positive", 1.0f, tiny, 0.0f, 0.5f, 0.1f, true},
        {"error rate NaN", 1.0f, 1.0f, nan, 0.5f, 0.1f, false},
        {"frequency cut-off NaN", 1.0f, 1.0f, 0.0f, nan, 0.1f, false},
        {"error-rate cut-off NaN", 1.0f, 1.0f, 0.0f, 0.5f, nan, false},
        {"frequency cut-off negative", 1.0f, 1.0f, 0.0f, -0.5f, 0.1f, false},
    };
    for (const FilterCase& k : cases) {
        HandData h = two_trio_variant();
        h.d.pass[0] = k.pass;
        h.d.weight_ns[0] = k.weight_ns;
        h.d.mend[0] = k.mend;
        RegionWork w;
        // The minimum of 0 keeps the region tested even when the variant is dropped, which
        // separates the filters from the count rule.
        const bool tested =
            assemble_region(h.d, region_config(k.maf_cutoff, k.mendel_cutoff, 0), residuals(), 0, w);
        EXPECT_TRUE(tested) << k.what;
        EXPECT_EQ(w.n_selected, k.selected ? 1 : 0) << k.what;
    }
}

// Five variants, region 2..5, variant 4 failing the pass filter: the residuals
// of variants 2, 3 and 5 are compacted per trio in scan order.
HandData compaction_data()
{
    HandData h(3, 5);
    // The values at the right are the residuals, the offspring code less half the sum of the
    // parent codes: 1 - (1 + 2) / 2 = -0.5. Trio and variant indexes start at 0, the region bounds
    // below at 1.
    h.set(0, 0, 2, 1, 1);  // outside the region
    h.set(0, 1, 1, 0, 1);  //  0.5
    h.set(1, 1, 0, 0, 1);  // -0.5
    h.set(2, 2, 2, 1, 1);  //  1
    h.set(0, 2, 0, 1, 1);  // -1
    h.set(1, 3, 1, 1, 1);  //  0, filtered
    h.set(1, 4, 1, 1, 2);  // -0.5
    h.set(2, 4, 1, 0, 0);  //  1 (not a valid transmission, but the model has no say)
    h.d.pass[3] = 0.0f;
    h.region("R", 2, 5);
    return h;
}

TEST(AssembleSelection, CompactsSelectedResidualsTrioMajorInScanOrder)
{
    HandData h = compaction_data();
    RegionWork w;
    ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 0.0f, 1), residuals(), 0, w));
    ASSERT_EQ(w.n_selected, 3);
    // selected holds run-wide indexes from 0, not positions in the region; index 3 is absent
    // because its pass value is 0.
    EXPECT_EQ(w.selected, (std::vector<int32_t>{1, 2, 4}));
    ASSERT_EQ(w.pf_temp.size(), 4u);
    // Parental counts per position 2..5: 2, 4, 2, 3, over 4 * 3 + 1.
    const int counts[] = {2, 4, 2, 3};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(w.pf_temp[k], static_cast<float>((counts[k] + 1.0) / 13.0)) << k;
    EXPECT_EQ(w.pf, (std::vector<float>{w.pf_temp[0], w.pf_temp[1], w.pf_temp[3]}));
    // The row length is the number selected, 3, not the region's 4: trio t and column c are at t *
    // 3 + c, both from 0.
    const std::vector<float> geno = {0.5f, -1.0f, 0.0f,    // trio 1
                                     -0.5f, 0.0f, -0.5f,   // trio 2
                                     0.0f, 1.0f, 1.0f};    // trio 3
    EXPECT_EQ(w.geno, geno);
    ASSERT_EQ(w.weight.size(), 3u);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(w.weight[c], 25.0 * std::pow(1.0 - static_cast<double>(w.pf[c]), 24.0),
                    1e-5 * static_cast<double>(w.weight[c]))
            << c;
}

TEST(AssembleSelection, MinimumVariantCountDecidesWhetherTheRegionIsTested)
{
    HandData h = compaction_data();
    const struct {
        int32_t min_variants;
        bool tested;
    } cases[] = {{-1, true}, {0, true}, {1, true}, {3, true}, {4, false}, {100, false}};
    for (const auto& k : cases) {
        RegionWork w;
        EXPECT_EQ(assemble_region(h.d, region_config(1.0f, 0.0f, k.min_variants), residuals(), 0,
                                  w),
                  k.tested)
            << "min_variants=" << k.min_variants;
        // A region that is turned down still has its selection filled in.
        EXPECT_EQ(w.n_selected, 3) << "min_variants=" << k.min_variants;
    }
}

TEST(AssembleSelection, EmptyRegionIsTestedWithNoVariantWhenTheMinimumIsZero)
{
    HandData h = compaction_data();
    h.region("Empty", 3, 2);
    RegionWork w;
    ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 0.0f, 0), residuals(), 1, w));
    EXPECT_EQ(w.n_selected, 0);
    EXPECT_TRUE(w.pf_temp.empty());
    EXPECT_TRUE(w.geno.empty());
    EXPECT_TRUE(w.weight.empty());
    EXPECT_FALSE(assemble_region(h.d, region_config(1.0f, 0.0f, 1), residuals(), 1, w));
}

TEST(AssembleSelection, ReusedWorkAreaCarriesNothingOver)
{
    HandData h = compaction_data();
    h.region("One", 5, 5);
    RegionWork w;
    ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 0.0f, 1), residuals(), 0, w));
    // The second region is smaller, one variant after three, so anything left from the first would
    // show in the sizes or values.
    ASSERT_TRUE(assemble_region(h.d, region_config(1.0f, 0.0f, 1), residuals(), 1, w));
    EXPECT_EQ(w.n_selected, 1);
    EXPECT_EQ(w.selected, (std::vector<int32_t>{4}));
    EXPECT_EQ(w.geno, (std::vector<float>{0.0f, -0.5f, 1.0f}));
    EXPECT_EQ(w.weight.size(), 1u);
}

struct CentreCase {
    const char* what;
    std::vector<float> pheno;
    float sum_rule, mean_rule;
};

TEST(PhenoCentre, SumEqualToNOrAllAffectedGivesOneTwentiethElseTheMean)
{
    // The sum rule gives 0.05 when the float sum equals n, the mean rule when every phenotype is
    // 1; otherwise each gives the mean. 0, 2, 2, 0 sums to 4 with n = 4, so one rule gives 0.05
    // and the other the mean, 1. With no trios there is no mean to take, and both give 0.05.
    const CentreCase cases[] = {
        {"all 1", {1.0f, 1.0f, 1.0f, 1.0f}, 0.05f, 0.05f},
        {"0 and 2 in equal numbers", {0.0f, 2.0f, 2.0f, 0.0f}, 0.05f, 1.0f},
        // A quantitative trait that happens to sum to n: the sum rule turns
        // it into a transmission test.
        {"0.5 and 1.5", {0.5f, 1.5f, 1.5f, 0.5f}, 0.05f, 1.0f},
        {"all 2", {2.0f, 2.0f, 2.0f}, 2.0f, 2.0f},
        {"no trios", {}, 0.05f, 0.05f},
        {"one trio of 1", {1.0f}, 0.05f, 0.05f},
        {"mean", {1.0f, 2.0f}, 1.5f, 1.5f},
        {"mean of three", {0.0f, 0.0f, 1.0f}, 1.0f / 3.0f, 1.0f / 3.0f},
        // Single precision in trio order: 2^24 + 1 rounds back to 2^24, so the
        // sum is 3, equal to n, although the exact sum is 4.
        {"single-precision sum equal to n", {16777216.0f, 1.0f, -16777213.0f}, 0.05f, 1.0f},
        // 1e8 + 1 is lost: sum 0, centre 0, where the exact mean is 1/3.
        {"single-precision sum in trio order", {1e8f, 1.0f, -1e8f}, 0.0f, 0.0f},
    };
    for (const CentreCase& k : cases) {
        const int32_t n = static_cast<int32_t>(k.pheno.size());
        EXPECT_EQ(pheno_centre(k.pheno, n, CentreRule::sum), k.sum_rule) << k.what;
        EXPECT_EQ(pheno_centre(k.pheno, n, CentreRule::mean), k.mean_rule) << k.what;
        // The expected flag is worked out from the two expected centres; this holds while no row
        // has a true mean of 0.05.
        EXPECT_EQ(centre_rule_misfires(k.pheno, n), k.sum_rule == 0.05f && k.mean_rule != 0.05f)
            << k.what;
    }
}

TEST(PhenoCentre, UsesOnlyTheFirstNPhenotypes)
{
    // The 7 must not be read: with it the sum would be 9 over 3 values, and both rules would give
    // 3.
    const std::vector<float> pheno = {1.0f, 1.0f, 7.0f};
    EXPECT_EQ(pheno_centre(pheno, 2, CentreRule::sum), 0.05f);
    EXPECT_EQ(pheno_centre(pheno, 2, CentreRule::mean), 0.05f);
}

} // namespace
