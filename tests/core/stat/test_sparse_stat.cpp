// The carrier-list kernels: the vector forms against the one-lane loops, and
// both against the dense reference statistic on flipped residuals, on data
// built so that dropping a zero term or taking a term out of order shows.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "core/stat/sparse_columns.h"
#include "core/stat/sparse_stat.h"
#include "core/stat/statistic.h"

namespace {

// Compares bytes rather than values, so +0 and -0 count as different and a NaN matches only a NaN
// with the same bits. The count is in floats, not bytes.
bool same_bits(const float* a, const float* b, size_t count)
{
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

// Trios 0 to 511 fill two blocks of 256. Each slot has to stay in its trio's own block and be hit
// exactly once; otherwise two trios would share one sign word.
TEST(SparseStat, LaneSlotsAreAPermutationOfEachBlock)
{
    std::vector<int> seen(512, 0);
    for (uint32_t t = 0; t < 512; ++t) {
        const uint32_t s = lane_slot(t);
        ASSERT_LT(s, 512u);
        EXPECT_EQ(s / 256, t / 256);
        ++seen[s];
    }
    for (int k : seen)
        EXPECT_EQ(k, 1);
}

// Rows hold one lane each with a bit per trio; lane words hold one trio each with a bit per lane.
// The test checks this transposition for the vector and the plain form.
TEST(SparseStat, LaneWordsHoldBitLOfRowLForEveryTrio)
{
    std::mt19937 g(2);
    // The sizes sit on and beside the 32-bit word and the 256-trio block. A word count divisible
    // by 8 means whole blocks: 257 trios need 16 words, hence 512 slots, so the slot of the last
    // trio still lies inside the output.
    for (const int32_t n : {1, 31, 32, 255, 256, 257, 700}) {
        const size_t words = sign_row_words(n);
        ASSERT_EQ(words % 8, 0u);
        ASSERT_GE(words * 32, static_cast<size_t>(n));
        std::vector<uint32_t> rows(words * 32);
        // Bits past trio n are random too, and a and b are compared in full, so both forms must
        // also agree on the padding slots.
        for (uint32_t& w : rows)
            w = static_cast<uint32_t>(g());
        std::vector<uint32_t> a(words * 32), b(words * 32);
        sign_lane_words(rows.data(), words, a.data());
        sign_lane_words_plain(rows.data(), words, b.data());
        EXPECT_EQ(a, b) << n;
        // For example, trio 33 in lane 2 is bit 1 of rows[2 * words + 1], and must come back as
        // bit 2 of the word at lane_slot(33).
        for (int32_t t = 0; t < n; ++t)
            for (int l = 0; l < 32; ++l)
                ASSERT_EQ((b[lane_slot(static_cast<uint32_t>(t))] >> l) & 1u,
                          (rows[static_cast<size_t>(l) * words + static_cast<size_t>(t) / 32] >>
                           (t % 32)) & 1u);
    }
}

// A region as carrier lists and dense, with awkward columns: empty, one
// carrier, pairs that cancel, residual-0 carriers; traits negative and
// equal to the centre.
struct Region {
    int32_t n = 0, m = 0;
    std::vector<float> pheno, weight, geno;  // geno dense, trio-major
    float centre = 0.05f;
};

// The same n and seed give the same region, because all random draws come from one generator in a
// fixed order. Adding or moving a draw changes all the data after it.
Region awkward_region(int32_t n, uint32_t seed)
{
    std::mt19937 g(seed);
    Region r;
    r.n = n;
    r.m = 9;
    r.pheno.resize(static_cast<size_t>(n));
    for (float& p : r.pheno) {
        const uint32_t k = g() % 5;
        // About one trait in five equals the centre, which makes its product with any residual a
        // zero; the rest are -2.5 or lie between -3 and 1.
        p = k == 0 ? 0.05f : k == 1 ? -2.5f : static_cast<float>(g() % 1000) / 250.0f - 3.0f;
    }
    r.weight = {1.5f, 19.495213f, 0.25f, 3.0f, 3.0f, 7.0f, 24.9f, 1.0f, 2.0f};
    r.geno.assign(static_cast<size_t>(n) * 9, 0.0f);
    auto at = [&](int32_t t, int32_t c) -> float& { return r.geno[static_cast<size_t>(t) * 9 + c]; };
    const float values[] = {0.5f, -0.5f, 1.0f, -1.0f, 0.0f, 1.5f, -1.5f};
    for (int32_t t = 0; t < n; ++t) {
        // column 0 empty
        if (t == n / 2)
            at(t, 1) = 0.5f;  // one carrier
        if (t < 4) {
            // With all four traits at 1.75 the products are +0.85, -0.85, +0.85, -0.85 and sum to
            // 0 without flips. Flipping trio 0 alone gives about -1.7.
            at(t, 2) = t % 2 ? -0.5f : 0.5f;  // cancels when the traits agree
            r.pheno[static_cast<size_t>(t)] = 1.75f;
        }
        // columns 3 and 4: same weight, residuals that cancel in a row total
        if (t % 7 == 1) {
            // Both columns weigh 3, so they add 1.5 and -1.5 to the row total. A trio carrying
            // nothing else has total 0 and drops out of the burden list, yet stays in both carrier
            // lists.
            at(t, 3) = 0.5f;
            at(t, 4) = -0.5f;
        }
        // The dense value is 0 with or without this line; what makes the trio a carrier is the
        // same t % 11 == 2 condition where the test builds its lists. Keep the two in step.
        if (t % 11 == 2)
            at(t, 5) = 0.0f;  // a carrier with residual 0 (stays in the list)
        // Columns 6 and 7 are filled for about one trio in nine, column 8 for about one in two. A
        // drawn value of 0 is not listed as a carrier.
        for (int32_t c = 6; c < 9; ++c)
            if (g() % (c == 8 ? 2 : 9) == 0)
                at(t, c) = values[g() % 7];
    }
    return r;
}

TEST(SparseStat, BatchOfCarrierSumsIsTheDenseReferenceOnFlippedResiduals)
{
    for (const int32_t n : {5, 64, 300}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << n << " trios, seed " << seed);
            const Region r = awkward_region(n, seed);
            const size_t sm = static_cast<size_t>(r.m);
            // Carrier lists: column 5's residual-0 carriers are listed too.
            std::vector<uint64_t> start(1, 0);
            std::vector<float> a;
            std::vector<uint32_t> slot;
            for (int32_t c = 0; c < r.m; ++c) {
                for (int32_t t = 0; t < n; ++t) {
                    const float x = r.geno[static_cast<size_t>(t) * sm + static_cast<size_t>(c)];
                    if (x != 0.0f || (c == 5 && t % 11 == 2)) {
                        // The weight is left out here because the kernel takes the weights per
                        // column. Carriers are appended in trio order, the order in which the
                        // dense reference adds them.
                        a.push_back((r.pheno[static_cast<size_t>(t)] - r.centre) * x);
                        slot.push_back(lane_slot(static_cast<uint32_t>(t)));
                    }
                }
                // Column c owns the entries from start[c] up to but not including start[c + 1].
                // The empty column 0 gives start[0] = start[1] = 0.
                start.push_back(a.size());
            }
            // Burden: the trios with a non-zero row total.
            std::vector<float> b;
            std::vector<uint32_t> bslot;
            for (int32_t t = 0; t < n; ++t) {
                float tsum = 0.0f;
                // Adding in column order matters, since another order could round to a different
                // total.
                for (size_t c = 0; c < sm; ++c)
                    tsum = r.geno[static_cast<size_t>(t) * sm + c] * r.weight[c] + tsum;
                if (tsum != 0.0f) {
                    b.push_back((r.pheno[static_cast<size_t>(t)] - r.centre) * tsum);
                    bslot.push_back(lane_slot(static_cast<uint32_t>(t)));
                }
            }
            std::mt19937 g(seed + 100);
            const size_t words = sign_row_words(n);
            // Only words that cover real trios are random; the padding words stay 0. No list
            // refers to a slot of a trio at or past n.
            std::vector<uint32_t> rows(words * 32, 0);
            for (int l = 0; l < 32; ++l)
                for (size_t w = 0; w * 32 < static_cast<size_t>(n); ++w)
                    rows[static_cast<size_t>(l) * words + w] = static_cast<uint32_t>(g());
            std::vector<uint32_t> lw(words * 32);
            sign_lane_words(rows.data(), words, lw.data());
            float vc[32], vc1[32], bu[32], bu1[32];
            vc_sparse_lanes(a.data(), slot.data(), start.data(), r.weight.data(), r.m, lw.data(), vc);
            vc_sparse_lanes_plain(a.data(), slot.data(), start.data(), r.weight.data(), r.m,
                                   lw.data(), vc1);
            burden_sparse_lanes(b.data(), bslot.data(), b.size(), lw.data(), bu);
            burden_sparse_lanes_plain(b.data(), bslot.data(), b.size(), lw.data(), bu1);
            EXPECT_TRUE(same_bits(vc, vc1, 32));
            EXPECT_TRUE(same_bits(bu, bu1, 32));
            // The columns' sums, folded over every column and over every
            // other one, give vc_sparse_lanes on those columns alone.
            std::vector<float> sums(sm * 32), sums1(sm * 32);
            vc_column_sums_lanes(a.data(), slot.data(), start.data(), r.m, lw.data(), sums.data());
            vc_column_sums_lanes_plain(a.data(), slot.data(), start.data(), r.m, lw.data(),
                                        sums1.data());
            EXPECT_TRUE(same_bits(sums.data(), sums1.data(), sums.size()));
            // The odd columns are copied into lists of their own, with offsets restarting at 0 and
            // weights packed to match. The fold instead picks columns by their original number, so
            // it takes the full weight array.
            std::vector<int32_t> every, other;
            std::vector<float> oa, ow;
            std::vector<uint32_t> oslot;
            std::vector<uint64_t> ostart{0};
            for (int32_t c = 0; c < r.m; ++c) {
                every.push_back(c);
                if (c % 2 == 0)
                    continue;
                other.push_back(c);
                const size_t c0 = static_cast<size_t>(start[static_cast<size_t>(c)]);
                const size_t c1 = static_cast<size_t>(start[static_cast<size_t>(c) + 1]);
                oa.insert(oa.end(), a.begin() + static_cast<long>(c0), a.begin() + static_cast<long>(c1));
                oslot.insert(oslot.end(), slot.begin() + static_cast<long>(c0),
                             slot.begin() + static_cast<long>(c1));
                ow.push_back(r.weight[static_cast<size_t>(c)]);
                ostart.push_back(oa.size());
            }
            float folded[32], sub[32];
            vc_fold_columns(sums.data(), every.data(), r.m, r.weight.data(), folded);
            EXPECT_TRUE(same_bits(folded, vc1, 32));
            vc_sparse_lanes_plain(oa.data(), oslot.data(), ostart.data(), ow.data(),
                                   static_cast<int32_t>(other.size()), lw.data(), sub);
            vc_fold_columns(sums.data(), other.data(), static_cast<int32_t>(other.size()),
                            r.weight.data(), folded);
            EXPECT_TRUE(same_bits(folded, sub, 32));
            float shared[32];
            burden_lanes_shared(b.data(), bslot.data(), b.size(), lw.data(), shared);
            EXPECT_TRUE(same_bits(shared, bu1, 32));
            std::vector<float> flipped(r.geno.size());
            for (int l = 0; l < 32; ++l) {
                for (int32_t t = 0; t < n; ++t) {
                    const bool minus =
                        (rows[static_cast<size_t>(l) * words + static_cast<size_t>(t) / 32] >>
                         (t % 32)) & 1u;
                    // A flip negates a trio's whole row. Multiplying by 1 or -1 is exact, so only
                    // sign bits change.
                    for (size_t c = 0; c < sm; ++c)
                        flipped[static_cast<size_t>(t) * sm + c] =
                            (minus ? -1.0f : 1.0f) * r.geno[static_cast<size_t>(t) * sm + c];
                }
                const float want0 = get_kelvo_stat_fast(flipped.data(), r.pheno.data(),
                                                        r.weight.data(), n, r.m, r.centre, 0);
                const float want1 = get_kelvo_stat_fast(flipped.data(), r.pheno.data(),
                                                        r.weight.data(), n, r.m, r.centre, 1);
                // Comparing bit patterns also catches a -0 where the reference has +0, which a
                // float comparison would accept.
                EXPECT_EQ(std::bit_cast<uint32_t>(vc[l]), std::bit_cast<uint32_t>(want0)) << l;
                EXPECT_EQ(std::bit_cast<uint32_t>(bu[l]), std::bit_cast<uint32_t>(want1)) << l;
            }
        }
    }
}

} // namespace
