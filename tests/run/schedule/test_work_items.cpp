#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "run/schedule/run_threads.h"
#include "run/schedule/work_items.h"
#include "core/stat/resample_fast.h"

namespace {

std::vector<PlannedRegion> plan_of(const std::vector<int32_t>& selected, int32_t n, int32_t n_perm)
{
    std::vector<PlannedRegion> p;
    uint64_t at = 1000;  // a run's part that does not start at the stream's start
    for (size_t j = 0; j < selected.size(); ++j) {
        p.push_back({static_cast<int32_t>(3 * j), selected[j], at});
        at += static_cast<uint64_t>(n) * static_cast<uint64_t>(n_perm);
    }
    return p;
}

// The pieces tile the stream in order, cover every region exactly once
// (whole, or in blocks that cover its resamples in order), blocks hold whole
// batches but the last, and the bounds hold.
void expect_valid(const std::vector<PlannedRegion>& plan, const CutSettings& s, const WorkList& w)
{
    const uint64_t per_region = static_cast<uint64_t>(s.n) * static_cast<uint64_t>(s.n_perm);
    uint64_t at = plan.empty() ? 0 : plan.front().first_draw;
    int32_t next_region = 0;
    int32_t next_k = 0;
    int32_t splits = 0;
    uint64_t cost = 0;
    for (size_t i = 0; i < w.items.size(); ++i) {
        const WorkItem& it = w.items[i];
        SCOPED_TRACE("item " + std::to_string(i));
        ASSERT_EQ(it.first_draw, at);
        ASSERT_LT(it.first, it.last);
        cost += it.cost;
        at += it.draws;
        if (it.split < 0) {
            ASSERT_EQ(next_k, 0);
            EXPECT_EQ(it.first, next_region);
            EXPECT_EQ(it.draws, per_region * static_cast<uint64_t>(it.last - it.first));
            EXPECT_TRUE(it.draws <= s.max_draws || it.last == it.first + 1);
            next_region = it.last;
            continue;
        }
        ASSERT_EQ(it.last, it.first + 1);
        EXPECT_EQ(it.first, next_region);
        EXPECT_EQ(it.k_begin, next_k);
        const uint64_t n = static_cast<uint64_t>(s.n);
        EXPECT_EQ(it.draws, static_cast<uint64_t>(it.k_end - it.k_begin) * n);
        EXPECT_LE(it.draws, std::max<uint64_t>(s.max_draws, n * resample_lanes));
        if (it.k_begin == 0) {
            EXPECT_EQ(it.split, splits);
            ++splits;
        }
        if (it.k_end < s.n_perm) {
            EXPECT_EQ((it.k_end - it.k_begin) % resample_lanes, 0);
            next_k = it.k_end;
        } else {
            EXPECT_EQ(it.k_end, s.n_perm);
            next_k = 0;
            ++next_region;
        }
    }
    EXPECT_EQ(next_region, static_cast<int32_t>(plan.size()));
    EXPECT_EQ(next_k, 0);
    EXPECT_EQ(splits, static_cast<int32_t>(w.split_parts.size()));
    EXPECT_EQ(cost, w.total_cost);
    int32_t blocks = 0;
    for (const WorkItem& it : w.items)
        blocks += it.split >= 0;
    int32_t counted = 0;
    for (int32_t p : w.split_parts)
        counted += p;
    EXPECT_EQ(blocks, counted);
}

TEST(CutWork, PiecesTileTheStreamUnderEveryBound)
{
    std::mt19937 gen(5);
    for (int round = 0; round < 60; ++round) {
        std::vector<int32_t> selected(gen() % 40);
        for (int32_t& m : selected)
            m = static_cast<int32_t>(gen() % 10 == 0 ? gen() % 500 : gen() % 8);
        CutSettings s;
        s.n = static_cast<int32_t>(gen() % 300);
        s.n_perm = static_cast<int32_t>(gen() % 3 == 0 ? gen() % 3 : gen() % 2000);
        s.ro = static_cast<int32_t>(gen() % 2);
        s.threads = 1 + static_cast<int32_t>(gen() % 16);
        s.min_cost = gen() % 2 ? 1 : gen() % 100000;
        s.max_cost = s.min_cost + gen() % 1000000;
        s.max_draws = gen() % 2 ? UINT64_MAX : 1 + gen() % 100000;
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<PlannedRegion> plan = plan_of(selected, s.n, s.n_perm);
        expect_valid(plan, s, cut_work(plan, s));
    }
}

TEST(CutWork, HeavyRegionIsCutIntoBlocksForEveryThread)
{
    // One region heavier than all others together, between light ones.
    std::vector<int32_t> selected(30, 2);
    selected[11] = 400;
    CutSettings s;
    s.n = 100;
    s.n_perm = 10000 + 7;
    s.threads = 8;
    s.min_cost = 1;
    const std::vector<PlannedRegion> plan = plan_of(selected, s.n, s.n_perm);
    const WorkList w = cut_work(plan, s);
    expect_valid(plan, s, w);
    int32_t heavy_blocks = 0;
    for (const WorkItem& it : w.items)
        heavy_blocks += it.first == 11 && it.split >= 0;
    EXPECT_GE(heavy_blocks, s.threads);

    // Pieces never smaller than the least cost, unless a region is.
    s.min_cost = w.total_cost;
    const WorkList one = cut_work(plan, s);
    expect_valid(plan, s, one);
    EXPECT_EQ(one.items.size(), 1u);
}

// Without resamples a run of many light regions (its analytic tests are
// its work) still gives every thread pieces: with the least piece cost of
// a resampling run it was one piece, on one thread.
TEST(CutWork, WithoutResamplesTheRegionsSpreadOverTheThreads)
{
    const std::vector<int32_t> selected(2000, 20);
    CutSettings s;
    s.n = 1500;
    s.n_perm = 0;
    s.threads = 4;
    const PieceBounds bounds;
    s.max_cost = bounds.max_cost;
    const std::vector<PlannedRegion> plan = plan_of(selected, s.n, s.n_perm);
    s.min_cost = bounds.min_cost;
    EXPECT_EQ(cut_work(plan, s).items.size(), 1u);   // what it was
    s.min_cost = least_piece_cost(bounds, s.n_perm);
    const WorkList w = cut_work(plan, s);
    expect_valid(plan, s, w);
    EXPECT_GE(w.items.size(), static_cast<size_t>(2 * s.threads));
    // With resamples the least cost stands.
    EXPECT_EQ(least_piece_cost(bounds, 1), bounds.min_cost);
}

TEST(CutWork, NoRegionsNoPieces)
{
    CutSettings s;
    s.n = 10;
    s.n_perm = 10;
    EXPECT_TRUE(cut_work({}, s).items.empty());
}

} // namespace
