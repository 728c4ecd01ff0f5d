/*
 * Checks that the work of a run can be laid out ahead without changing its results. Random trio
 * data goes through the region plan and through the assembly of each region, which must agree on
 * the tested regions and on where each one's draws start in the sign stream. Frequencies computed
 * for all variants at once must equal those counted inside a region to the last bit, since
 * selection compares them with a bound. The last test checks that jumping ahead in the stream
 * lands where drawing the same number of signs would.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include "core/qc/trio_state.h"
#include "core/region/assemble.h"
#include "core/region/parent_freq.h"
#include "core/region/region_plan.h"
#include "core/region/transmission.h"
#include "core/rng/signs.h"
#include "core/region/region_data.h"

namespace {

// Random trio states, filters that fail now and then, overlapping regions,
// and a frequency bound equal to one variant's frequency, so that the
// boundary of every filter is crossed.
HandData random_data(uint32_t seed, int32_t n, int32_t nall, RunConfig& cfg)
{
    std::mt19937 gen(seed);
    HandData h(n, nall);
    for (int32_t t = 0; t < n; ++t)
        for (int32_t q = 0; q < nall; ++q)
            if (gen() % 4 != 0)
                h.set(t, q, static_cast<int>(gen() % 3), static_cast<int>(gen() % 2),
                      static_cast<int>(gen() % 3 == 0));
    // Totals are summed from the stored states after all of them are set; the frequency bound at
    // the end is computed from this data.
    h.d.parent_alleles.assign(static_cast<size_t>(nall), 0);
    for (int32_t t = 0; t < n; ++t)
        for (int32_t q = 0; q < nall; ++q) {
            const uint8_t s = h.d.trio_row(t)[q];
            h.d.parent_alleles[static_cast<size_t>(q)] += state_parent1(s) + state_parent2(s);
        }
    for (int32_t q = 0; q < nall; ++q) {
        const size_t i = static_cast<size_t>(q);
        h.d.pass[i] = gen() % 7 == 0 ? 0.0f : 1.0f;
        // Neither -1 nor NaN is greater than 0, so both kinds of weight fail a test for a positive
        // value.
        h.d.weight_ns[i] = gen() % 9 == 0 ? -1.0f : (gen() % 13 == 0 ? NAN : 2.0f);
        h.d.mend[i] = gen() % 5 == 0 ? 0.2f : 0.01f;
    }
    for (int32_t j = 0; j < 40; ++j) {
        // The first position is 1 to nall and up to 11 more follow; the end is clamped, so with 60
        // variants a start of 58 and length 11 ends at 60.
        const int32_t a = 1 + static_cast<int32_t>(gen() % static_cast<uint32_t>(nall));
        const int32_t len = static_cast<int32_t>(gen() % 12);
        std::string name = "R";
        name += std::to_string(j);
        h.region(name, a, std::min(nall, a + len));
    }
    // Replaces the whole configuration, so callers set n_perm afterwards. Index 7 requires at
    // least eight variants.
    cfg = region_config(parental_frequencies(h.d)[7], 0.1f, 3);
    return h;
}

TEST(RegionPlan, SelectsAsTheRegionAssemblyAndOffsetsFollowTheTestedOnes)
{
    const ResidualTable resid = build_residual_table(build_expected_geno());
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        RunConfig cfg;
        HandData h = random_data(seed, 37, 60, cfg);
        cfg.n_perm = 5;
        RegionPlan plan;
        Error err;
        ASSERT_TRUE(plan_regions(h.d, cfg, plan, err)) << err.text;
        size_t next = 0;
        uint64_t offset = 0;
        int32_t skipped = 0;
        for (int32_t j = 0; j < h.d.n_regions; ++j) {
            RegionWork w;
            if (!assemble_region(h.d, cfg, resid, j, w)) {
                ++skipped;
                continue;
            }
            // Fatal, because the next lines index the plan with this value.
            ASSERT_LT(next, plan.tested.size()) << "seed " << seed << " region " << j;
            EXPECT_EQ(plan.tested[next].region, j);
            EXPECT_EQ(plan.tested[next].n_selected, w.n_selected);
            EXPECT_EQ(plan.tested[next].first_draw, offset);
            // Each tested region takes one sign per trio and resample, 37 * 5 = 185, so the third
            // tested one starts at 370. Skipped regions add nothing.
            offset += 37 * 5;
            ++next;
        }
        // Catches surplus entries in the plan, which the loop above would not visit.
        EXPECT_EQ(next, plan.tested.size());
        EXPECT_EQ(plan.total_draws, offset);
        EXPECT_GT(skipped, 0) << "seed " << seed << ": the data should skip some regions";
        EXPECT_GT(next, 0u) << "seed " << seed << ": the data should test some regions";
    }
}

TEST(RegionPlan, FrequenciesHaveTheBitsOfTheRegionCount)
{
    const ResidualTable resid = build_residual_table(build_expected_geno());
    RunConfig cfg;
    HandData h = random_data(9, 101, 30, cfg);
    h.d.regions.clear();
    h.region("ALL", 1, 30);
    RegionWork w;
    // Bounds of 1 and a minimum of 0 variants keep the filters from standing in the way; only the
    // frequencies are used afterwards.
    assemble_region(h.d, region_config(1.0f, 1.0f, 0), resid, 0, w);
    const std::vector<float> pf = parental_frequencies(h.d);
    ASSERT_EQ(w.pf_temp.size(), pf.size());
    for (size_t q = 0; q < pf.size(); ++q)
        EXPECT_EQ(pf[q], w.pf_temp[q]) << "variant " << q + 1;
    // Four parental alleles for each of 4194304 trios make 2^24, up to which a float holds every
    // integer; beyond it a running float count can lose increments.
    EXPECT_FALSE(parental_frequencies_need_genotypes(4194304));
    EXPECT_TRUE(parental_frequencies_need_genotypes(4194305));
}

// The fast paths take the frequencies counted while reading; the region
// then assembles exactly as when it counts them itself.
TEST(RegionPlan, AssemblyFromTheReadCountsMatchesTheRegionCount)
{
    const ResidualTable resid = build_residual_table(build_expected_geno());
    RunConfig cfg;
    HandData h = random_data(5, 53, 60, cfg);
    RunData& d = h.d;
    for (int32_t j = 0; j < d.n_regions; ++j) {
        RegionWork counted, taken;
        // An empty table makes the assembly count for itself; the second call below finds it
        // filled.
        d.parent_freq.clear();
        const bool a = assemble_region(d, cfg, resid, j, counted);
        d.parent_freq = parental_frequencies(d);
        const bool b = assemble_region(d, cfg, resid, j, taken);
        ASSERT_EQ(a, b) << "region " << j;
        EXPECT_EQ(counted.pf_temp, taken.pf_temp) << "region " << j;
        EXPECT_EQ(counted.selected, taken.selected) << "region " << j;
        EXPECT_EQ(counted.geno, taken.geno) << "region " << j;
        EXPECT_EQ(counted.weight, taken.weight) << "region " << j;
    }
}

struct RngDeleter {
    void operator()(gsl_rng* r) const { gsl_rng_free(r); }
};
using RngPtr = std::unique_ptr<gsl_rng, RngDeleter>;

// Advancing by k and then drawing gives the signs of drawing k and going on,
// on each path of the sign source and for the reference loop.
TEST(AdvanceSigns, SkipsExactlyTheDrawsItIsGiven)
{
    const gsl_rng_type* types[] = {gsl_rng_mt19937, gsl_rng_taus2, gsl_rng_ranlxd2};
    // The lengths 623 to 625 straddle the 624-word state of mt19937, where a new block has to be
    // generated.
    for (const gsl_rng_type* type : types)
        for (uint64_t skip : {0ull, 1ull, 623ull, 624ull, 625ull, 5000ull}) {
            RngPtr a(gsl_rng_alloc(type)), b(gsl_rng_alloc(type));
            gsl_rng_set(a.get(), 11);
            gsl_rng_set(b.get(), 11);
            SignSource sa, sb;
            init_sign_source(sa, a.get(), 11);
            init_sign_source(sb, b.get(), 11);
            // One element more than skipped, so the buffer is not empty when skip is 0.
            std::vector<uint32_t> thrown(skip + 1), got(64), want(64);
            draw_sign_masks(sa, static_cast<int32_t>(skip), 1, thrown.data());
            draw_sign_masks(sa, 64, 1, want.data());
            advance_signs(sb, skip);
            draw_sign_masks(sb, 64, 1, got.data());
            EXPECT_EQ(got, want) << type->name << " skip " << skip;

            RngPtr c(gsl_rng_alloc(type)), d(gsl_rng_alloc(type));
            gsl_rng_set(c.get(), 5);
            gsl_rng_set(d.get(), 5);
            for (uint64_t k = 0; k < skip; ++k)
                gsl_ran_binomial(c.get(), 0.5, 1);
            advance_plain(d.get(), skip);
            // Equal next raw outputs show that both generators stand at the same place in the
            // stream.
            EXPECT_EQ(gsl_rng_get(c.get()), gsl_rng_get(d.get())) << type->name;
        }
}

} // namespace
