// When every centred phenotype is 0 (every statistic of the run then is).
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/region/centred_zero.h"

namespace {

TEST(CentredZero, OneSharedValueOtherThanTheOneCentredApart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::vector<float> pheno;
        bool want;
    } cases[] = {
        {{}, false},                     // no trio
        {{1, 1, 1}, false},              // the sum equals n: centre 0.05
        {{2, 2, 2}, true},               // affection status 2 kept as 2
        {{0, 0}, true},                  // every offspring unaffected
        {{0, 2}, false},                 // sums to n as well
        {{0.3f, 0.3f, 0.3f}, true},
        {{-1.25f}, true},
        {{1, 0}, false},
        {{nan, nan}, false},
        {{5, 5, 5, 5.0000005f}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(all_centred_zero(c.pheno), c.want)
            << c.pheno.size() << " trios, first " << (c.pheno.empty() ? 0.0f : c.pheno[0]);
    }
}

} // namespace
