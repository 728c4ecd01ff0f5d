// A shard keeps a window of genotype columns: the pedigree readers, serial
// and threaded, store exactly the window of what a whole read stores, and
// every per-variant count still covers every variant.
#include <gtest/gtest.h>


#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/data/run_data.h"
#include "run/mendel/mendel_threaded.h"
#include "run/mendel/mendel_check.h"
#include "support/program_run.h"

namespace {

// n trios at nall variants, codes drawn at random with missing ones and
// Mendelian errors, one record per line.
std::string pedigree(int32_t n, int32_t nall, uint64_t s)
{
    // A 64-bit linear congruential step: unsigned wrap-around is its modulus, and the shift hands
    // out the top 31 bits because the low bits of such a generator repeat quickly. The state is
    // the by-value parameter s, so a given seed yields the same text on each call.
    auto next = [&s] {
        s = s * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(s >> 33);
    };
    std::string text;
    for (int32_t t = 0; t < n; ++t) {
        // Built with += only: "..." + std::string draws a false warning from GCC 12.
        std::string rec[3] = {"f k a b 1 ", "f a 0 0 1 -9", "f b 0 0 2 -9"};
        rec[0] += std::to_string(next() % 100);
        rec[0] += ".5";
        for (int32_t q = 0; q < nall; ++q) {
            const uint32_t a = next() % 3, b = next() % 3;
            // A parent with code 1 passes on 0 or 1 at random, code 0 passes 0 and code 2 passes
            // 1. With a = 2 and b = 1 the child gets 1 or 2. If both operands draw, either order
            // of evaluation gives the same sum.
            uint32_t x = (a == 1 ? next() & 1 : a / 2) + (b == 1 ? next() & 1 : b / 2);
            // About one code in 25 is redrawn without regard to the parents, so a child of two 0
            // parents can get a 2.
            if (next() % 25 == 0)
                x = next() % 3;
            // Code 9 is the missing one; it goes to the child alone, about once in 40.
            const uint32_t codes[3] = {next() % 40 == 0 ? 9 : x, a, b};
            for (int m = 0; m < 3; ++m) {
                rec[m] += ' ';
                rec[m] += std::to_string(codes[m]);
            }
        }
        for (const std::string& r : rec) {
            text += r;
            text += '\n';
        }
    }
    return text;
}

RunData windowed(int32_t n, int32_t nall, int32_t lo, int32_t hi)
{
    RunData d;
    d.n = n;
    d.nall = nall;
    d.col_lo = lo;
    d.col_hi = hi;
    // n_cols() depends on nall and the window, so those fields are set first.
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(d.n_cols());
    d.trio_state.reset(new uint8_t[bytes ? bytes : 1]);
    // The fill gives a cell that a reader skips a fixed byte instead of whatever the allocation
    // held. An empty window still gets one byte.
    std::memset(d.trio_state.get(), 0xee, bytes ? bytes : 1);
    return d;
}

TEST(ColumnWindow, ReadersStoreTheWindowOfTheWholeRead)
{
    const int32_t n = 90, nall = 70;
    ScratchDir dir;
    const std::string path = dir.file("ped.txt", pedigree(n, nall, 4));
    RunData whole = windowed(n, nall, 0, nall);
    Error err;
    ASSERT_TRUE(check_mendel(path, whole, err)) << err.text;
    ASSERT_TRUE(keeps_every_column(whole));
    struct Window {
        int32_t lo, hi;
    };
    // The windows are empty, the first column, an inner stretch, the last column, all of them, and
    // one whose end lies far past nall: from column 5 that must leave 65 columns.
    for (const Window w : {Window{0, 0}, Window{0, 1}, Window{13, 41}, Window{69, 70},
                           Window{0, 70}, Window{5, 2147483647}}) {
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "columns " << w.lo << " to " << w.hi << ", "
                                            << threads << " threads");
            RunData d = windowed(n, nall, w.lo, w.hi);
            ReadSplit split;
            ASSERT_TRUE(threads == 1 ? check_mendel(path, d, err)
                                     : check_mendel_threaded(path, d, threads, err, nullptr, &split))
                << err.text;
            if (threads > 1) {
                // The input must be cut into as many ranges as threads, with none left to a serial
                // read; otherwise the threaded path would not really be compared.
                EXPECT_EQ(split.chunks, threads);
                EXPECT_EQ(split.serial_from, threads) << "every range read on its thread";
            }
            const int32_t cols = d.n_cols();
            for (int32_t t = 0; t < n; ++t)
                ASSERT_EQ(std::memcmp(d.trio_row(t), whole.trio_row(t) + w.lo,
                                      static_cast<size_t>(cols)),
                          0)
                    << "trio " << t;
            // These are compared in full, without an offset, since the window must not narrow
            // them.
            EXPECT_EQ(d.pheno, whole.pheno);
            EXPECT_EQ(d.complete_trios, whole.complete_trios);
            EXPECT_EQ(d.mend_errors, whole.mend_errors);
            EXPECT_EQ(d.parent_alleles, whole.parent_alleles);
        }
    }
}

// A run reads into carrier lists alone: a shard keeps only its window's.
TEST(ColumnWindow, CarrierListsHoldOnlyTheWindow)
{
    const int32_t n = 90, nall = 70;
    ScratchDir dir;
    const std::string path = dir.file("ped.txt", pedigree(n, nall, 4));
    // The whole read fills the carrier lists besides trio_state, and those lists are the reference
    // below.
    RunData whole = windowed(n, nall, 0, nall);
    Error err;
    ASSERT_TRUE(check_mendel(path, whole, err)) << err.text;
    struct Window {
        int32_t lo, hi;
    };
    for (const Window w : {Window{0, 0}, Window{0, 1}, Window{13, 41}, Window{69, 70},
                           Window{5, 2147483647}}) {
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "columns " << w.lo << " to " << w.hi << ", "
                                            << threads << " threads");
            // trio_state stays null here, which asks the reader for lists alone; it must still be
            // null afterwards.
            RunData d;
            d.n = n;
            d.nall = nall;
            d.col_lo = w.lo;
            d.col_hi = w.hi;
            ASSERT_TRUE(threads == 1 ? check_mendel(path, d, err)
                                     : check_mendel_threaded(path, d, threads, err))
                << err.text;
            EXPECT_FALSE(d.trio_state);
            const CarrierLists& c = d.carriers;
            ASSERT_TRUE(c.built());
            EXPECT_EQ(c.col_lo, w.lo);
            EXPECT_EQ(c.n_cols, d.n_cols());
            // The window's columns of the whole read's lists, and no more.
            uint64_t listed = 0;
            std::vector<uint32_t> want_t, got_t;
            std::vector<uint8_t> want_s, got_s;
            // carriers_of takes the variant's index in the whole data for both lists, so q is not
            // shifted by col_lo for the windowed one.
            for (int32_t q = w.lo; q < w.lo + c.n_cols; ++q) {
                carriers_of(whole.carriers, q, want_t, want_s);
                carriers_of(c, q, got_t, got_s);
                EXPECT_EQ(got_t, want_t) << "variant " << q + 1;
                EXPECT_EQ(got_s, want_s) << "variant " << q + 1;
                listed += want_t.size();
            }
            // Equal totals rule out entries stored for columns outside the window, which the loop
            // above would not visit.
            EXPECT_EQ(c.entries(), listed);
            // One offset per column plus a closing one: 29 for the window 13 to 41, and 1 for an
            // empty window.
            for (const CarrierSlab& s : c.slabs)
                EXPECT_EQ(s.start.size(), static_cast<size_t>(c.n_cols) + 1);
            EXPECT_EQ(d.parent_alleles, whole.parent_alleles);
            EXPECT_EQ(d.mend_errors, whole.mend_errors);
        }
    }
}

} // namespace
