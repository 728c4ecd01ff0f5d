#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/stat/region_facts.h"

TEST(InformativeTrios, ATrioCountsWhenOneSelectedResidualIsNotZero)
{
    RegionWork w;
    w.n_selected = 3;
    // Five trios of three residuals; -0 is 0, a NaN is not.
    w.geno = {0.0f, 0.0f, 0.0f,    //
              0.0f, -0.0f, 0.0f,   //
              0.0f, 0.0f, -0.5f,   //
              1.0f, 0.5f, 0.0f,    //
              0.0f, std::nanf(""), 0.0f};
    EXPECT_EQ(count_informative_trios(w, 5), 3);
    EXPECT_EQ(count_informative_trios(w, 2), 0);
    // Only whether there is one.
    EXPECT_EQ(count_informative_trios(w, 5, false), 1);
    EXPECT_EQ(count_informative_trios(w, 2, false), 0);
    // No selected variant: nobody is informative.
    w.n_selected = 0;
    w.geno.clear();
    EXPECT_EQ(count_informative_trios(w, 5), 0);
}
