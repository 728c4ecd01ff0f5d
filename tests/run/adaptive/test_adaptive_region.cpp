// The adaptive region's pieces that need no study: the p threshold that
// replaces a tail per resample, and the merge of blocks' counts, which must
// give the same stop in any cut and any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "core/omnibus/minp.h"
#include "core/stat/moments.h"
#include "run/adaptive/adaptive_region.h"

namespace {

double p_of(float q, const Moments& m)
{
    return test_pvalue(result_columns(q, m));
}

} // namespace

TEST(AdaptiveThreshold, TheLeastStatisticWhosePReachesTheTarget)
{
    // A skewed series, as a vc statistic's.
    std::vector<float> series(1001);
    for (size_t k = 0; k < series.size(); ++k)
        series[k] = std::pow(static_cast<float>(k % 97) / 13.0f, 2.0f) + 0.37f * static_cast<float>(k % 7);
    const Moments m = compute_moments(series.data(), static_cast<int32_t>(series.size()));
    for (double target : {0.5, 0.05, 1e-3, 1e-6, 1e-12}) {
        SCOPED_TRACE(target);
        const float c = p_threshold(m, target, std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(std::isfinite(c));
        EXPECT_LE(p_of(c, m), target);
        EXPECT_FALSE(p_of(std::nextafter(c, -INFINITY), m) <= target);
        // An observed statistic whose p reaches the target bounds it.
        const float q_obs = std::nextafter(c, INFINITY);
        EXPECT_LE(p_threshold(m, target, q_obs), q_obs);
    }
    EXPECT_EQ(p_threshold(m, -1.0, 1.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(p_threshold(m, std::nan(""), 1.0f), std::numeric_limits<float>::infinity());
    // Every statistic has p at most 1.
    EXPECT_LE(p_threshold(m, 1.0, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// Hits at known places, cut into blocks in several ways and merged in
// several orders: one stop, at the place of the hits-th exceedance.
TEST(AdaptiveMerge, AnyCutAndOrderGivesTheSameStop)
{
    RunConfig cfg;
    cfg.adaptive.on = true;
    cfg.adaptive.hits = 10;
    cfg.adaptive.n_min = 100;
    cfg.adaptive.n_max = 400;
    PlanShared s;
    s.cfg = &cfg;
    s.n_tests = 1;
    // Counter 0 had 4 exceedances before the stage [100, 200): it stops at
    // its 6th hit of the stage; counter 1 had none and gets 3: it runs on.
    std::vector<int64_t> hits0, hits1 = {120, 150, 199};
    for (int64_t k = 100; k < 200; k += 7)
        hits0.push_back(k);
    const int64_t want_stop = hits0[5] + 1;
    for (int64_t cut : {100, 50, 33, 7, 1}) {
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(std::to_string(cut) + (reverse ? " reversed" : ""));
            AdaptiveRegion a;
            a.counters.resize(2);
            for (AdaptiveCounter& c : a.counters)
                c.n_max = cfg.adaptive.n_max;
            a.counters[0].exceed = 4;
            a.stage_begin = 100;
            a.stage_end = 200;
            a.stage.count.assign(2, 0);
            a.stage.first.assign(2, {});
            std::vector<BlockCounts> blocks;
            for (int64_t k0 = 100; k0 < 200; k0 += cut) {
                BlockCounts b;
                b.count.assign(2, 0);
                b.first.assign(2, {});
                for (size_t c = 0; c < 2; ++c)
                    for (int64_t h : c == 0 ? hits0 : hits1)
                        if (h >= k0 && h < k0 + cut) {
                            ++b.count[c];
                            const size_t need = static_cast<size_t>(10 - a.counters[c].exceed);
                            if (b.first[c].size() < need)
                                b.first[c].push_back(h);
                        }
                blocks.push_back(b);
            }
            if (reverse)
                std::reverse(blocks.begin(), blocks.end());
            for (const BlockCounts& b : blocks)
                adaptive_merge(a, b, cfg.adaptive.hits);
            EXPECT_EQ(a.stage.count[0], static_cast<int64_t>(hits0.size()));
            EXPECT_TRUE(adaptive_stage_done(s, a));
            EXPECT_TRUE(a.counters[0].done);
            EXPECT_EQ(a.counters[0].stop_at, want_stop);
            EXPECT_EQ(a.counters[0].exceed, 10);
            EXPECT_FALSE(a.counters[1].done);
            EXPECT_EQ(a.counters[1].exceed, 3);
            // The next stage doubles the count drawn; the last one ends at the maximum.
            EXPECT_EQ(a.stage_begin, 200);
            EXPECT_EQ(a.stage_end, 400);
            EXPECT_EQ(a.needed, (std::vector<uint8_t>{1, 0}));
            EXPECT_FALSE(adaptive_stage_done(s, a));
            EXPECT_TRUE(a.counters[1].done);
            EXPECT_EQ(a.counters[1].stop_at, -1);
            EXPECT_EQ(a.counters[1].exceed, 3);
        }
    }
}
