// Families from parent pairs, the summary's counts, and the frequency rule:
// a parent enters the parental count once per family, on every path.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/carriers/carrier_lists.h"
#include "core/family/families.h"
#include "core/region/assemble.h"
#include "core/region/parent_freq.h"
#include "core/region/transmission.h"
#include "core/region/region_data.h"

namespace {

TEST(Families, ParentPairsMakeFamiliesNumberedByFirstTrio)
{
    // Samples: 0-1 parents of trios 0, 2, 3 (a quad and one more); 4-5 of
    // trio 1; 0 and 6 of trio 4 (a half sibling: another family); 2 is the
    // child of trio 0 and the father of trio 5 (three generations).
    const std::vector<std::array<int32_t, 3>> members = {
        {2, 0, 1}, {3, 4, 5}, {7, 0, 1}, {8, 0, 1}, {9, 0, 6}, {10, 2, 11}};
    const FamilyMap f = group_families(members);
    EXPECT_EQ(f.of, (std::vector<uint32_t>{0, 1, 0, 0, 2, 3}));
    EXPECT_EQ(f.count, 4);
    EXPECT_FALSE(one_trio_each(f));
    const FamilyCounts c = count_families(members, f);
    EXPECT_EQ(c.by_children, (std::vector<int64_t>{0, 3, 0, 1}));
    EXPECT_EQ(c.trios_in_multi, 3);
    EXPECT_EQ(c.half_sib_pairs, 3);  // trio 4's child with each of family 0's three
    EXPECT_EQ(c.three_generation, 1);
    EXPECT_TRUE(one_trio_each(group_families(std::vector<std::array<int32_t, 3>>{
        {0, 1, 2}, {3, 1, 4}, {5, 6, 2}})));
}

// The hand table of the rule (count + 1) / (4F + 1), X: (count + 1) / (3F + 1).
TEST(Families, AParentOfThreeChildrenCountsOnce)
{
    struct Case {
        const char* name;
        bool on_x;
        std::vector<uint32_t> family;  // empty: the trio rule
        float freq;
    };
    // Trios 0-2 siblings (father 1, mother 0), trio 3 alone (parents 0/0).
    // Trio rule: 3 x 1 + 0 = 3 of 4 x 4 + 1 alleles; family rule: 1 of 4 x 2 + 1.
    const Case cases[] = {
        {"trios", false, {}, static_cast<float>(4.0 / 17.0)},
        {"families", false, {0, 0, 0, 1}, static_cast<float>(2.0 / 9.0)},
        {"trios on X", true, {}, static_cast<float>(4.0 / 13.0)},
        {"families on X", true, {0, 0, 0, 1}, static_cast<float>(2.0 / 7.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandData h(4, 1);
        h.set(0, 0, 1, 1, 0);
        h.set(1, 0, 0, 1, 0);
        h.set(2, 0, 1, 1, 0);
        h.set(3, 0, 0, 0, 0);
        h.region("R", 1, 1);
        h.d.parent_alleles = {3};
        if (c.on_x) {
            // Sons: father 1 (his one X), mother 0.
            h.d.variant_model = {2};
            h.d.x_role.assign(4, 0);
        }
        if (!c.family.empty()) {
            h.d.family = c.family;
            h.d.n_families = 2;
            h.d.family_parent_alleles = {1};
        }
        const ResidualTable resid = build_residual_table(build_expected_geno());
        // The counts of the store, the reference count over the genotypes.
        EXPECT_EQ(parental_frequencies(h.d)[0], c.freq);
        RunConfig cfg = region_config(1.0f, 1.0f, 0);
        cfg.plain = true;
        RegionWork w;
        ASSERT_TRUE(assemble_region(h.d, cfg, resid, 0, w));
        EXPECT_EQ(w.pf_temp[0], c.freq);
        // The same count over the carrier lists.
        h.d.carriers = carriers_from_rows(h.d.trio_state.get(), 4, 0, 1);
        cfg.plain = false;
        RegionWork l;
        ASSERT_TRUE(assemble_region(h.d, cfg, resid, 0, l));
        EXPECT_EQ(l.pf_temp[0], c.freq);
    }
}

} // namespace
