// prepare's store from its 2-bit codes against orvane's text reader on the
// pedigree.txt the same codes make: the same lists, counts and phenotypes,
// with missing codes and Mendelian errors in every block; and the same
// bytes on any number of threads.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/io/output_file.h"
#include "core/data/run_data.h"
#include "run/mendel/mendel_check.h"
#include "store/store_reader.h"
#include "store/store_writer.h"
#include "prepare/variants/sample_codes.h"
#include "prepare/write/store_codes.h"
#include "prepare/trios/trio_plan.h"
#include "support/program_run.h"

namespace {

struct Study {
    TrioPlan plan;
    CodeStore store;
    std::string text;  // pedigree.txt of the same codes
};

// Mostly 0, with every code (3 is missing, written 9) at uneven places, so
// that blocks hold carriers, missing trios and inconsistent ones.
Study make_study(int32_t trios, int64_t nvar)
{
    Study s;
    const int32_t n = 3 * trios;
    for (int32_t t = 0; t < trios; ++t) {
        s.plan.members.push_back({(3 * t + 2) % n, (7 * t + 1) % n, n - 1 - 3 * t});
        std::array<std::string, 3> pre;
        for (size_t r = 0; r < 3; ++r) {
            char text[64];
            std::snprintf(text, sizeof text, "F%d m%zu 0 0 1 %d.5", t, r, t - 2);
            pre[r] = text;
        }
        s.plan.prefixes.push_back(pre);
        // Not the written value: the store takes the phenotype from the line.
        s.plan.pheno.push_back(0.0f);
    }
    auto code = [](int64_t q, int32_t k) {
        const int64_t h = (q * 2654435761 + k * 40503) % 97;
        return static_cast<uint8_t>(h < 80 ? 0 : h % 4);
    };
    init_store(s.store, n);
    std::vector<uint8_t> codes(static_cast<size_t>(n));
    for (int64_t q = 0; q < nvar; ++q) {
        for (int32_t k = 0; k < n; ++k)
            codes[static_cast<size_t>(k)] = code(q, k);
        store_variant(s.store, codes.data());
    }
    finish_store(s.store);
    for (size_t t = 0; t < s.plan.members.size(); ++t)
        for (size_t r = 0; r < 3; ++r) {
            s.text += s.plan.prefixes[t][r];
            for (int64_t q = 0; q < nvar; ++q) {
                s.text += ' ';
                s.text += "0129"[code(q, s.plan.members[t][r])];
            }
            s.text += '\n';
        }
    return s;
}

TEST(StudyStoreCodes, TheStoreHoldsWhatTheTextReaderReads)
{
    ScratchDir d;
    const int32_t trios = 9;
    const int64_t nvar = 2 * store_block_variants + 333;
    const Study s = make_study(trios, nvar);

    RunData text;
    text.n = trios;
    text.nall = static_cast<int32_t>(nvar);
    Error err;
    ASSERT_TRUE(check_mendel(d.file("pedigree.txt", s.text), text, err)) << err.text;

    const StoreParts one = store_from_codes(s.plan, s.store, 1);
    for (const int threads : {2, 5}) {
        const StoreParts more = store_from_codes(s.plan, s.store, threads);
        ASSERT_EQ(more.blocks.size(), one.blocks.size());
        for (size_t b = 0; b < one.blocks.size(); ++b)
            EXPECT_EQ(more.blocks[b].bytes, one.blocks[b].bytes) << threads << " " << b;
        EXPECT_EQ(more.counts.bytes, one.counts.bytes);
    }
    OutputFile f;
    const std::string path = d.path + "/trios.orv";
    ASSERT_TRUE(open_output(f, path, err) && write_store(f, one, err) && close_output(f, err));
    StoreFile st;
    CarrierLists lists;
    ASSERT_TRUE(open_store(path, st, err) && read_store_lists(st, 0, text.nall, lists, err))
        << err.text;
    EXPECT_EQ(st.pheno, text.pheno);
    EXPECT_EQ(st.counts[count_errors], text.mend_errors);
    EXPECT_EQ(st.counts[count_complete], text.complete_trios);
    EXPECT_EQ(st.counts[count_parents], text.parent_alleles);
    int64_t listed = 0, errors = 0, missing = 0;
    std::vector<uint32_t> a, b;
    std::vector<uint8_t> as, bs;
    for (int32_t q = 0; q < text.nall; ++q) {
        carriers_of(lists, q, a, as);
        carriers_of(text.carriers, q, b, bs);
        ASSERT_EQ(a, b) << q;
        ASSERT_EQ(as, bs) << q;
        listed += static_cast<int64_t>(a.size());
        errors += text.mend_errors[static_cast<size_t>(q)];
        missing += trios - text.complete_trios[static_cast<size_t>(q)];
    }
    // The data reach every case.
    EXPECT_GT(listed, 1000);
    EXPECT_GT(errors, 100);
    EXPECT_GT(missing, 100);
}

} // namespace
