/*
 * Checks how a run is divided into shards, from the text K/N to the name of a part's result file.
 * Work per item becomes prefix sums, on which part_cut places the boundaries between parts; its
 * choices are compared with hand-made cases and with an exhaustive search. shard_range then turns
 * one part into a stretch of regions plus the columns it reads, and shard_regions picks the
 * planned regions inside that stretch. Consecutive parts must meet without gap or overlap, because
 * each shard works out its range on its own. The random tests use fixed seeds, so a failing round
 * can be repeated.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/data/shard_spec.h"
#include "run/shard/part_name.h"
#include "run/shard/partition.h"
#include "core/region/region_data.h"

namespace {

// The result is one longer than work: p[i] is the work of the first i items, so index i is the
// boundary before item i and the last entry is the total. {5, 1, 1} gives {0, 5, 6, 7}, and no
// work gives {0}.
std::vector<uint64_t> prefix_of(const std::vector<uint64_t>& work)
{
    std::vector<uint64_t> p{0};
    for (uint64_t w : work)
        p.push_back(p.back() + w);
    return p;
}

// How far boundary i is from k/n of the total, scaled by n.
unsigned __int128 gap(const std::vector<uint64_t>& prefix, int32_t n, int32_t k, size_t i)
{
    using wide = unsigned __int128;
    // Scaling by n avoids a division, so the comparison is exact, and 128 bits hold a 64-bit sum
    // times a 32-bit count. For prefix {0, 3, 6, 10}, n = 2 and k = 1, the target is 10: index 2
    // is off by 2, index 1 by 4.
    const wide target = static_cast<wide>(prefix.back()) * static_cast<wide>(k);
    const wide s = static_cast<wide>(prefix[i]) * static_cast<wide>(n);
    // The type is unsigned, so the smaller value must be the one subtracted.
    return s > target ? s - target : target - s;
}

TEST(PartCut, HandCases)
{
    // Part k holds the items from cuts[k-1] up to, but not including, cuts[k]; two equal
    // neighbours mean an empty part. In {0, 1, 6} the first part has item 0 and the second items 1
    // to 5.
    struct Case {
        std::vector<uint64_t> work;
        int32_t n;
        std::vector<size_t> cuts;   // cut(0) .. cut(n)
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, 2, {0, 2, 4}},
        {{1, 1, 1, 1}, 4, {0, 1, 2, 3, 4}},
        {{5, 1, 1, 1, 1, 1}, 2, {0, 1, 6}},   // the heavy item alone is half
        {{3, 3, 4}, 2, {0, 2, 3}},            // 6 of 10 is nearer half than 3
        {{1, 1, 1}, 2, {0, 2, 3}},            // 1.5 of 3: the tie goes to the larger index
        {{2, 0, 0, 2}, 2, {0, 1, 4}},         // an exact half: the first index that reaches it
        {{2, 0, 0, 3}, 2, {0, 3, 4}},         // 2 of 5 is nearer than 5 of 5: the last index of 2
        {{1, 1}, 5, {0, 0, 1, 1, 2, 2}},      // more parts than items: some are empty
        {{7}, 3, {0, 0, 1, 1}},
        {{}, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<uint64_t> p = prefix_of(c.work);
        std::vector<size_t> got;
        // part_cut is called only with a total above 0, as there is no share of nothing to aim at.
        for (int32_t k = 0; k <= c.n; ++k)
            got.push_back(p.back() ? part_cut(p, c.n, k) : (k == c.n ? c.work.size() : 0));
        EXPECT_EQ(got, c.cuts) << "n " << c.n << ", first work " << (c.work.empty() ? 0 : c.work[0]);
    }
}

TEST(PartCut, IsTheNearestBoundaryAndNeverDecreases)
{
    std::mt19937_64 gen(3);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint64_t> work(1 + gen() % 40);
        // About a third of the items are given no work, which makes runs of equal prefix sums
        // where several boundaries are equally near.
        for (uint64_t& w : work)
            w = gen() % 3 == 0 ? 0 : gen() % 100;
        work[gen() % work.size()] += 1;   // total above 0
        const std::vector<uint64_t> p = prefix_of(work);
        // Up to 60 parts over at most 40 items, so rounds with more parts than items occur.
        const int32_t n = 1 + static_cast<int32_t>(gen() % 60);
        size_t last = 0;
        for (int32_t k = 0; k <= n; ++k) {
            const size_t c = part_cut(p, n, k);
            // Compares the cut with each possible boundary. Equal gaps pass alike, so this does
            // not settle ties; the hand cases do.
            for (size_t i = 0; i < p.size() && k > 0 && k < n; ++i)
                EXPECT_LE(gap(p, n, k, c), gap(p, n, k, i))
                    << "round " << round << " k " << k << " of " << n << " index " << i;
            EXPECT_GE(c, last);
            last = c;
        }
        // The final cut must take in trailing items without work too, or they would belong to no
        // part.
        EXPECT_EQ(last, work.size());
    }
}

TEST(PartCut, HugeTotalsAndPartCountsDoNotOverflow)
{
    // The total is just over 2^62, so multiplying it by a part number near 2^31 needs about 93
    // bits.
    const std::vector<uint64_t> p = {0, uint64_t{1} << 61, uint64_t{1} << 62,
                                     (uint64_t{1} << 62) + 1};
    const int32_t n = 2147483647;
    EXPECT_EQ(part_cut(p, n, n / 2), 1u);
    // Four fifths of the total is nearer to 2^62 than to 2^61, which is only half of it.
    EXPECT_EQ(part_cut(p, n, n / 5 * 4), 2u);
    EXPECT_EQ(part_cut(p, n, n / 5), 0u);
    // The target lies about 2^31 below the total, so 2^62 is nearer than 2^62 + 1, by one.
    EXPECT_EQ(part_cut(p, n, n - 1), 2u);
    EXPECT_EQ(part_cut(p, n, 1), 0u);
    EXPECT_EQ(part_cut(p, 2, 1), 1u);
}

// Random regions over random filters: the parts tile the regions, each
// tested region lies in exactly one part and inside its columns.
TEST(ShardRange, PartsTileTheRegionsAndHoldTheirColumns)
{
    std::mt19937 gen(5);
    for (int round = 0; round < 40; ++round) {
        const int32_t nall = 20 + static_cast<int32_t>(gen() % 50);
        HandData h(4, nall);
        for (int32_t q = 0; q < nall; ++q) {
            h.d.pass[static_cast<size_t>(q)] = gen() % 5 == 0 ? 0.0f : 1.0f;
            h.d.weight_ns[static_cast<size_t>(q)] = gen() % 7 == 0 ? -1.0f : 0.5f;
        }
        const int32_t n_regions = 1 + static_cast<int32_t>(gen() % 30);
        for (int32_t j = 0; j < n_regions; ++j) {
            const int32_t a = 1 + static_cast<int32_t>(gen() % static_cast<uint32_t>(nall));
            // The end runs from a - 1 to a + 7, capped at nall. A draw of 0 at a = 5 gives the
            // reversed, empty region 5 to 4; at a = 1 the end is raised from 0 to 1, leaving one
            // variant.
            const int32_t b = std::min(nall, a + static_cast<int32_t>(gen() % 9) - 1);
            std::string name = "R";   // not "R" + ...: a false warning of GCC 12
            name += std::to_string(j);
            h.region(name, a, std::max(1, b));
        }
        RunConfig cfg = region_config(1.0f, 1.0f, static_cast<int32_t>(gen() % 4));
        cfg.n_perm = gen() % 4 == 0 ? 0 : 10;
        // Every candidate region as if tested: the most a shard can be asked for.
        RegionPlan plan;
        for (int32_t j = 0; j < n_regions; ++j) {
            const Region& g = h.d.regions[static_cast<size_t>(j)];
            int32_t c = 0;
            // start_gene and end_gene count from 1 and include both ends, hence v - 1 as the
            // index; a reversed region counts 0.
            for (int32_t v = g.start_gene; v <= g.end_gene; ++v)
                c += h.d.pass[static_cast<size_t>(v - 1)] > 0 && h.d.weight_ns[static_cast<size_t>(v - 1)] > 0;
            if (c >= cfg.min_variants)
                plan.tested.push_back({j, c, 0});
        }
        // 50 parts exceed the at most 30 regions, so some parts must come out empty.
        for (int32_t parts : {1, 2, 3, 7, 50}) {
            std::vector<int32_t> owner(plan.tested.size(), 0);
            std::vector<size_t> sizes;
            // Stays -1 until the first part has been seen; after that it is where the next part
            // has to begin.
            int32_t next_lo = -1;
            for (int32_t k = 1; k <= parts; ++k) {
                const ShardRange r = shard_range(h.d, cfg, ShardSpec{k, parts, true});
                if (next_lo >= 0) {
                    EXPECT_EQ(r.region_lo, next_lo) << "part " << k << " of " << parts;
                }
                next_lo = r.region_hi;
                const auto mine = shard_regions(plan, r);
                sizes.push_back(mine.size());
                for (const PlannedRegion& p : mine) {
                    // The address difference is the index into plan.tested, so shard_regions has
                    // to return a view of that vector's elements and not copies.
                    ++owner[static_cast<size_t>(&p - plan.tested.data())];
                    const Region& g = h.d.regions[static_cast<size_t>(p.region)];
                    // A reversed region reads no variant, so it puts no demand on the columns.
                    if (g.end_gene >= g.start_gene) {
                        // Columns count from 0 with an exclusive end: a region on variants 4 to 6
                        // needs col_lo at most 3 and col_hi at least 6.
                        EXPECT_GE(g.start_gene - 1, r.col_lo);
                        EXPECT_LE(g.end_gene, r.col_hi);
                    }
                }
                if (mine.empty()) {
                    EXPECT_EQ(r.col_hi - r.col_lo, 0) << "an empty part keeps no column";
                }
            }
            EXPECT_EQ(next_lo, n_regions);
            for (int32_t c : owner)
                EXPECT_EQ(c, 1) << "round " << round << ", " << parts << " parts";
            if (cfg.n_perm == 0 && !plan.tested.empty()) {
                // No work to weigh: balanced by region count.
                const auto [lo, hi] = std::minmax_element(sizes.begin(), sizes.end());
                // Ten tested regions in 7 parts, for example, must be split into ones and twos.
                EXPECT_LE(*hi - *lo, 1u) << "round " << round << ", " << parts << " parts";
            }
        }
    }
}

TEST(ShardRange, KeepsEveryColumnWhenFrequenciesNeedTheGenotypes)
{
    RunData d;
    d.n = 4194305;   // 4n beyond 2^24
    d.nall = 10;
    d.pass.assign(10, 1.0f);
    d.weight_ns.assign(10, 1.0f);
    d.regions = {{"A", 1, 3}, {"B", 4, 6}, {"C", 7, 10}};
    d.n_regions = 3;
    RunConfig cfg = region_config(1.0f, 1.0f, 1);
    cfg.n_perm = 1;
    // Part 2 of 3 is region B alone, whose variants need just columns 3 to 6, yet all 10 have to
    // be kept at this n.
    const ShardRange r = shard_range(d, cfg, ShardSpec{2, 3, true});
    EXPECT_EQ(r.col_lo, 0);
    EXPECT_EQ(r.col_hi, 10);
    EXPECT_EQ(r.region_lo, 1);
    EXPECT_EQ(r.region_hi, 2);
    // Now 4n is exactly 2^24, the largest value at which the window may still shrink to the part's
    // own columns.
    d.n = 4194304;
    const ShardRange s = shard_range(d, cfg, ShardSpec{2, 3, true});
    EXPECT_EQ(s.col_lo, 3);
    EXPECT_EQ(s.col_hi, 6);
}

TEST(ShardSpec, ParsesKOfNAndNamesTheOptionInErrors)
{
    struct Good {
        const char* text;
        int32_t k, n;
    };
    // Leading zeros are accepted and read as decimal, so 08 is 8; the last pair is the largest
    // 32-bit value.
    for (const Good& g : {Good{"1/1", 1, 1}, Good{"3/8", 3, 8}, Good{"08/08", 8, 8},
                          Good{"2147483647/2147483647", 2147483647, 2147483647}}) {
        ShardSpec s;
        Error err;
        EXPECT_TRUE(parse_shard(g.text, s, err)) << g.text << ": " << err.text;
        EXPECT_EQ(s.k, g.k) << g.text;
        EXPECT_EQ(s.n, g.n) << g.text;
        EXPECT_TRUE(s.given);
    }
    struct Bad {
        const char* text;
        const char* message;
    };
    const std::string malformed = "' is not K/N (part K of N, 1 <= K <= N)";
    // N is judged before the range of K, since that range depends on it: 0/0 complains about N.
    // 4294967297 is 2^32 + 1, which would pass for 1 if it were cut to 32 bits.
    const Bad bad[] = {
        {"3/2", "--shard: '3/2': K must be from 1 to 2"},
        {"0/4", "--shard: '0/4': K must be from 1 to 4"},
        {"0/0", "--shard: '0/0': N must be at least 1"},
        {"1/2147483648", "--shard: '1/2147483648': N does not fit a 32-bit integer"},
        {"1/99999999999999999999999", "--shard: '1/99999999999999999999999': N does not fit a 32-bit integer"},
        {"4294967297/1", "--shard: '4294967297/1': K does not fit a 32-bit integer"},
    };
    for (const Bad& b : bad) {
        ShardSpec s;
        Error err;
        EXPECT_FALSE(parse_shard(b.text, s, err)) << b.text;
        EXPECT_EQ(err.text, b.message);
        EXPECT_FALSE(s.given);
    }
    // Signs, blanks, fractions and extra parts make the text malformed, so 1/-2 gets this message
    // and not the one about N being at least 1.
    for (const char* text : {"", "3", "3/", "/3", "1/2/3", "a/b", " 1/2", "1/2 ", "+1/2", "1/-2",
                             "1.0/2", "1:2", "1 / 2"}) {
        ShardSpec s;
        Error err;
        EXPECT_FALSE(parse_shard(text, s, err)) << text;
        EXPECT_EQ(err.text, "--shard: '" + std::string(text) + malformed);
    }
}

TEST(PartName, ReplacesTheFinalTxt)
{
    // The part label goes before the last extension, which is kept, be it .txt or .tsv.
    EXPECT_EQ(part_name("res_0.010000_0.050000_0.txt", ShardSpec{3, 8, true}),
              "res_0.010000_0.050000_0.part-3-of-8.txt");
    // An earlier .txt, in the directory or inside the file name, must stay untouched.
    EXPECT_EQ(part_name("a.txt/r.txt_0.txt", ShardSpec{1, 1, true}), "a.txt/r.txt_0.part-1-of-1.txt");
    // A name without an extension gains .txt after the label.
    EXPECT_EQ(part_name("out", ShardSpec{2, 12, true}), "out.part-2-of-12.txt");
    EXPECT_EQ(part_name("o/tests.tsv", ShardSpec{2, 5, true}), "o/tests.part-2-of-5.tsv");
}

} // namespace
