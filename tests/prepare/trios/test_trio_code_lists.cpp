// The trio lists made while reading give the same store pieces and the
// same trio check counts as the 2-bit codes of every sample: with shared
// parents, missing and inconsistent trios, X outside the PARs, trios
// dropped by the checks, and on any number of threads.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "prepare/variants/sample_codes.h"
#include "prepare/write/store_codes.h"
#include "prepare/triocheck/trio_check_pass.h"
#include "prepare/trios/trio_code_lists.h"

namespace {

// One set of random genotypes held in two forms, the packed codes of all samples and the
// per-variant trio lists, with the plan, marks and models that both ways of reading share.
struct Held {
    TrioPlan plan;
    CodeStore store;
    TrioCodeLists lists;
    VariantMarks marks;
    std::vector<uint8_t> models;
};

// Trios over shuffled samples, some parents in two trios; codes mostly 0,
// a stretch of variants dense with carriers, a few on X.
Held make_held(int32_t samples, int32_t trios, int64_t variants)
{
    Held h;
    std::mt19937 rng(7);
    for (int32_t t = 0; t < trios; ++t) {
        const int32_t o = static_cast<int32_t>(rng() % samples);
        // Trios 1, 6, 11 and so on reuse the father of the trio before. The test is never true for
        // trio 0, so there is always an earlier trio to take him from.
        const int32_t f = t % 5 == 1 ? h.plan.members.back()[1] : static_cast<int32_t>(rng() % samples);
        const int32_t m = static_cast<int32_t>(rng() % samples);
        h.plan.members.push_back({o, f, m});
        std::array<std::string, 3> pre;
        for (size_t r = 0; r < 3; ++r) {
            char text[64];
            // Members run offspring, father, mother, so r = 2 is the mother and gets sex 2; the
            // others get 1.
            std::snprintf(text, sizeof text, "F%d m%zu 0 0 %zu %d", t, r, r == 2 ? r : 1, t);
            pre[r] = text;
        }
        h.plan.prefixes.push_back(pre);
        // The phenotype is the trio's number, so a trio lost or out of place shows in the
        // phenotype bytes.
        h.plan.pheno.push_back(static_cast<float>(t));
    }
    for (int32_t k = 0; k < samples; ++k)
        h.plan.sex.push_back(static_cast<uint8_t>(rng() % 3));
    init_store(h.store, samples);
    std::vector<uint8_t> codes(static_cast<size_t>(samples));
    // Built from the members, so it must follow the loop that fills them.
    SampleTrios st = sample_trios(h.plan, static_cast<size_t>(samples));
    TrioFinder dense_finder, sparse_finder;
    std::vector<uint32_t> trio, sparse_trio, nonzero;
    std::vector<uint8_t> packed, sparse_packed;
    for (int64_t q = 0; q < variants; ++q) {
        const bool dense = q >= 1500 && q < 1540;
        nonzero.clear();
        for (int32_t k = 0; k < samples; ++k) {
            const uint32_t r = rng() % 1000;
            // Outside the dense stretch, r from 960 to 999 can give a code other than 0, and 30 of
            // those 40 values do, about 3 in 100 samples. Within it the share is three in four.
            codes[static_cast<size_t>(k)] =
                static_cast<uint8_t>(dense ? r % 4 : r < 960 ? 0 : r % 4);
            if (codes[static_cast<size_t>(k)] != 0)
                nonzero.push_back(static_cast<uint32_t>(k));
        }
        store_variant(h.store, codes.data());
        // Finds the trios from the codes of all samples; the second call starts from the list of
        // nonzero samples. Each has its own finder, so neither can lean on what the other left
        // behind.
        find_variant_trios(h.plan, st, codes.data(), codes.size(), dense_finder, trio, packed);
        find_variant_trios(h.plan, st, codes.data(), nonzero, sparse_finder, sparse_trio,
                           sparse_packed);
        EXPECT_EQ(trio, sparse_trio) << q;
        EXPECT_EQ(packed, sparse_packed) << q;
        // Store, lists, marks and models each grow by one entry per pass, so variant q is the same
        // variant in all four.
        append_variant_trios(h.lists, trio, packed);
        mark_variant(h.marks, rng() % 7 != 0, rng() % 3 == 0);
        h.models.push_back(q % 97 == 3 ? model_x : q % 89 == 5 ? model_x_par : model_autosome);
    }
    finish_store(h.store);
    return h;
}

void expect_same(const StoreParts& a, const StoreParts& b)
{
    EXPECT_EQ(a.n_trios, b.n_trios);
    EXPECT_EQ(a.n_variants, b.n_variants);
    EXPECT_EQ(a.pheno.bytes, b.pheno.bytes);
    EXPECT_EQ(a.members.bytes, b.members.bytes);
    EXPECT_EQ(a.model.bytes, b.model.bytes);
    EXPECT_EQ(a.counts.bytes, b.counts.bytes);
    // Stops here when the numbers of blocks differ, as the loop below indexes both by the same i.
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    for (size_t i = 0; i < a.blocks.size(); ++i)
        EXPECT_EQ(a.blocks[i].bytes, b.blocks[i].bytes) << "block " << i;
}

TEST(StudyTrioCodeLists, TheListsGiveTheStoreOfTheCodes)
{
    // Two full blocks and a last one of 333 variants, so the end of a partly filled block is
    // covered too.
    const Held h = make_held(90, 40, 2 * store_block_variants + 333);
    ASSERT_EQ(h.lists.variants(), h.store.variants);
    // Makes sure the lists hold enough entries for the comparison to mean something.
    EXPECT_GT(h.lists.trio.size(), 5000u);
    const StoreParts want = store_from_codes(h.plan, h.store, 1, true, h.models);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        // The empty index stands for no trio dropped, so the numbers in the lists are used as they
        // are.
        expect_same(store_from_lists(h.plan, h.lists, {}, threads, true, h.models), want);
    }
    // Trios dropped by the checks: the lists keep the numbers as read.
    std::vector<char> keep(h.plan.members.size(), 1);
    std::vector<int32_t> index(keep.size());
    for (size_t t = 0, to = 0; t < keep.size(); ++t) {
        // Drops trio 0 and every fourth from 2. The index maps old numbers to new, with -1 for a
        // dropped one: trios 0 to 4 become -1, 0, -1, 1, 2. Dropping the first shifts the number
        // of each trio kept.
        keep[t] = t % 4 != 2 && t != 0;
        index[t] = keep[t] ? static_cast<int32_t>(to++) : -1;
    }
    // Blocks made ahead from their own variants' lists are taken as they are.
    std::vector<StoreBlock> ahead(2);
    for (size_t b = 0; b < ahead.size(); ++b) {
        const size_t first = b * store_block_variants, end = first + store_block_variants;
        TrioCodeLists part;
        // Emptied because the loop writes all the offsets itself, beginning with start[first] -
        // start[first] = 0. It runs through end, since n variants need n + 1 offsets.
        part.start.clear();
        for (size_t q = first; q <= end; ++q)
            part.start.push_back(h.lists.start[q] - h.lists.start[first]);
        part.trio.assign(h.lists.trio.begin() + h.lists.start[first],
                         h.lists.trio.begin() + h.lists.start[end]);
        // Trios and codes run in parallel, so the same offsets cut both.
        part.codes.assign(h.lists.codes.begin() + h.lists.start[first],
                          h.lists.codes.begin() + h.lists.start[end]);
        ahead[b] = store_block_from_lists(
            h.plan, part, true,
            std::vector<uint8_t>(h.models.begin() + static_cast<std::ptrdiff_t>(first),
                                 h.models.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    // Two blocks are handed over ready made; the last one, of 333 variants, still has to come from
    // the lists.
    expect_same(store_from_lists(h.plan, h.lists, {}, 2, true, h.models, &ahead), want);
    TrioPlan kept = h.plan;
    // Only the plan shrinks. The lists still carry the old numbers, and the index translates them
    // while the store is made.
    keep_trios(kept, keep);
    expect_same(store_from_lists(kept, h.lists, index, 2, true, h.models),
                store_from_codes(kept, h.store, 2, true, h.models));
}

TEST(StudyTrioCodeLists, TheListsGiveTheTrioCountsOfTheCodes)
{
    const Held h = make_held(90, 40, 3000);
    const std::vector<TrioCounts> want = count_trios(h.store, h.plan, h.marks, 1);
    for (int threads : {1, 4}) {
        // The number of trios is passed in because the lists alone cannot tell it: a trio that
        // appears in none of them must still get its counts.
        const std::vector<TrioCounts> got =
            count_trios(h.lists, h.plan.members.size(), h.marks, threads);
        ASSERT_EQ(got.size(), want.size());
        for (size_t t = 0; t < got.size(); ++t) {
            SCOPED_TRACE(testing::Message() << threads << " threads, trio " << t);
            EXPECT_EQ(got[t].errors, want[t].errors);
            EXPECT_EQ(got[t].errors_parent[0], want[t].errors_parent[0]);
            EXPECT_EQ(got[t].errors_parent[1], want[t].errors_parent[1]);
            EXPECT_EQ(got[t].called, want[t].called);
            EXPECT_EQ(got[t].errors_called, want[t].errors_called);
            EXPECT_EQ(got[t].informative[0], want[t].informative[0]);
            EXPECT_EQ(got[t].informative[1], want[t].informative[1]);
            EXPECT_EQ(got[t].ibs0[0], want[t].ibs0[0]);
            EXPECT_EQ(got[t].ibs0[1], want[t].ibs0[1]);
        }
    }
}

} // namespace
