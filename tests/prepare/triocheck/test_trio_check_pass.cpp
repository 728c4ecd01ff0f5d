// The threaded pass of the trio checks over the 2-bit store: each trio's
// counts equal the code-by-code reference on every thread count.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "prepare/variants/sample_codes.h"
#include "prepare/triocheck/trio_check_pass.h"

// The same random codes go into the packed store and into plain byte arrays. The threaded pass
// reads the first and count_trio_codes the second, so a fault in packing, in splitting the work or
// in the marks shows as a differing count.
TEST(StudyTrioCheckPass, CountsEqualTheReferenceOnAnyThreads)
{
    std::mt19937 rng(11);
    const int samples = 150;
    TrioPlan plan;
    // Trios over shuffled samples, some sharing a parent.
    for (int t = 0; t < 60; ++t)
        plan.members.push_back({static_cast<int32_t>(rng() % samples),
                                static_cast<int32_t>(rng() % samples),
                                static_cast<int32_t>(rng() % samples)});
    // At 32 two-bit codes to a 64-bit word, 255 variants leave one code of the eighth word unused,
    // 256 fill it, and 1000 end 8 codes into a word.
    for (const int64_t variants : {int64_t{1}, int64_t{255}, int64_t{256}, int64_t{1000}}) {
        CodeStore store;
        init_store(store, samples);
        VariantMarks marks;
        // Held by sample and then by variant, the transpose of the column given to store_variant,
        // because count_trio_codes walks one member's codes over the variants.
        std::vector<std::vector<uint8_t>> codes(samples, std::vector<uint8_t>(static_cast<size_t>(variants)));
        std::vector<uint8_t> mendel(static_cast<size_t>(variants)), ibs(static_cast<size_t>(variants));
        std::vector<uint8_t> column(samples);
        for (int64_t q = 0; q < variants; ++q) {
            for (int k = 0; k < samples; ++k) {
                column[static_cast<size_t>(k)] = static_cast<uint8_t>(rng() % 4);
                codes[static_cast<size_t>(k)][static_cast<size_t>(q)] = column[static_cast<size_t>(k)];
            }
            store_variant(store, column.data());
            mendel[static_cast<size_t>(q)] = rng() % 5 != 0;
            ibs[static_cast<size_t>(q)] = rng() % 3 != 0;
            // Both marks are kept twice, as bytes for the reference and in VariantMarks for the
            // pass, and must be added once per variant in the order of the store.
            mark_variant(marks, mendel[static_cast<size_t>(q)], ibs[static_cast<size_t>(q)]);
        }
        // Comes after the last variant and before the first count; the thread counts below then
        // share this one store.
        finish_store(store);
        // With a single variant, the runs on 2, 3 and 8 threads have more threads than variants.
        for (int threads : {1, 2, 3, 8}) {
            const std::vector<TrioCounts> got = count_trios(store, plan, marks, threads);
            ASSERT_EQ(got.size(), plan.members.size());
            for (size_t t = 0; t < got.size(); ++t) {
                const auto& m = plan.members[t];
                TrioCounts want;
                // Members are held as offspring, father, mother, the order in which the reference
                // takes its code arrays.
                count_trio_codes(codes[static_cast<size_t>(m[0])].data(),
                                 codes[static_cast<size_t>(m[1])].data(),
                                 codes[static_cast<size_t>(m[2])].data(), mendel.data(),
                                 ibs.data(), static_cast<size_t>(variants), want);
                SCOPED_TRACE(testing::Message() << variants << " variants, " << threads
                                                << " threads, trio " << t);
                EXPECT_EQ(got[t].errors, want.errors);
                EXPECT_EQ(got[t].errors_parent[0], want.errors_parent[0]);
                EXPECT_EQ(got[t].errors_parent[1], want.errors_parent[1]);
                EXPECT_EQ(got[t].called, want.called);
                EXPECT_EQ(got[t].errors_called, want.errors_called);
                EXPECT_EQ(got[t].informative[0], want.informative[0]);
                EXPECT_EQ(got[t].ibs0[1], want.ibs0[1]);
            }
        }
    }
}
