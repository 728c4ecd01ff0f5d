// The sequential p-value's arithmetic: stopped at the h-th exceedance after L
// resamples, h / L; at the maximum N with x exceedances, (1 + x) / (N + 1);
// never 0; the relative standard error sqrt((1 - p) / m), m = h or 1 + x.
#include <gtest/gtest.h>

#include <cmath>

#include "run/plan/sequential_p.h"

TEST(SequentialP, StopAtHitsReachTheMaximumNeverZero)
{
    struct Case {
        int64_t hits, exceed, stop_at, n_max;
        double p;
        int64_t n_resamples, n_exceed;
        double rel_se;
    };
    const Case cases[] = {
        // Stopped by hits: h / L, whatever the maximum.
        {100, 100, 250, 100000000, 0.4, 250, 100, std::sqrt(0.6 / 100)},
        {100, 100, 100, 1000, 1.0, 100, 100, 0.0},
        {1, 1, 7, 1000, 1.0 / 7, 7, 1, std::sqrt((6.0 / 7) / 1)},
        // The maximum reached: (1 + x) / (N + 1).
        {100, 0, -1, 1000, 1.0 / 1001, 1000, 0, std::sqrt((1000.0 / 1001) / 1)},
        {100, 99, -1, 100000000, 100.0 / 100000001, 100000000, 99,
         std::sqrt((1 - 100.0 / 100000001) / 100)},
        {10, 3, -1, 1000000000000, 4.0 / 1000000000001, 1000000000000, 3,
         std::sqrt((1 - 4.0 / 1000000000001) / 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hits) + " " + std::to_string(c.exceed) + " " +
                     std::to_string(c.stop_at) + " " + std::to_string(c.n_max));
        const SequentialP s = sequential_p(c.hits, c.exceed, c.stop_at, c.n_max);
        EXPECT_DOUBLE_EQ(s.p, c.p);
        EXPECT_GT(s.p, 0.0);
        EXPECT_EQ(s.n_resamples, c.n_resamples);
        EXPECT_EQ(s.n_exceed, c.n_exceed);
        EXPECT_NEAR(s.rel_se, c.rel_se, 1e-15);
    }
}
