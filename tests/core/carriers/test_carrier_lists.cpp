// The carrier lists' layout and their join from the readers' parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/carriers/carrier_lists.h"

namespace {

// Mostly zero rows with a few non-zero states, some rows full.
std::vector<uint8_t> random_rows(int32_t n, int32_t cols, uint32_t seed)
{
    std::mt19937 g(seed);
    std::vector<uint8_t> rows(static_cast<size_t>(n) * static_cast<size_t>(cols), 0);
    // Rows 3, 20, 37 and so on are full, and elsewhere about one cell in 13 is set, to a state
    // from 1 to 26. The seed fixes the draws, so a failure repeats.
    for (size_t i = 0; i < rows.size(); ++i)
        if (g() % 13 == 0 || (i / static_cast<size_t>(cols)) % 17 == 3)
            rows[i] = static_cast<uint8_t>(1 + g() % 26);
    // A gap of more than 127 columns in a row takes a second gap byte.
    if (cols > 300 && n > 2)
        for (int32_t c = 0; c < cols; ++c)
            rows[2 * static_cast<size_t>(cols) + static_cast<size_t>(c)] =
                c == 0 || c == 200 || c == cols - 1 ? 5 : 0;
    // With 400 columns, row 2 ends up with entries at 0, 200 and 399 only, which are steps of 200
    // and 199.
    return rows;
}

// Every column against the dense rows: the trios with a non-zero state, in
// order, with that state; and every slab well formed.
void expect_lists_of(const std::vector<uint8_t>& rows, int32_t n, int32_t cols,
                     const CarrierLists& l, int32_t col_lo)
{
    ASSERT_TRUE(l.built());
    EXPECT_EQ(l.col_lo, col_lo);
    EXPECT_EQ(l.n_cols, cols);
    uint64_t total = 0;
    for (int32_t c = 0; c < cols; ++c) {
        std::vector<uint32_t> trios, got_t;
        std::vector<uint8_t> states, got_s;
        for (int32_t t = 0; t < n; ++t) {
            const uint8_t s = rows[static_cast<size_t>(t) * static_cast<size_t>(cols) +
                                   static_cast<size_t>(c)];
            if (s) {
                trios.push_back(static_cast<uint32_t>(t));
                states.push_back(s);
            }
        }
        // The lists are asked by absolute column, the dense rows from 0: with col_lo 10, dense
        // column 2 is column 12 here.
        carriers_of(l, col_lo + c, got_t, got_s);
        EXPECT_EQ(got_t, trios) << "column " << c;
        EXPECT_EQ(got_s, states) << "column " << c;
        total += trios.size();
    }
    EXPECT_EQ(l.entries(), total);
    for (const CarrierSlab& s : l.slabs) {
        // Column c's entries in a slab run from start[c] to start[c + 1], hence one more offset
        // than columns. The size is asserted first because front() and back() on an empty vector
        // are undefined.
        ASSERT_EQ(s.start.size(), static_cast<size_t>(cols) + 1);
        EXPECT_EQ(s.start.front(), 0u);
        EXPECT_EQ(s.start.back(), s.trio.size());
        EXPECT_EQ(s.state.size(), s.trio.size());
        EXPECT_TRUE(std::is_sorted(s.start.begin(), s.start.end()));
    }
}

TEST(CarrierLists, FromRowsListsEveryNonZeroStateInTrioOrder)
{
    for (const int32_t cols : {1, 7, 37, 400}) {
        SCOPED_TRACE(cols);
        const int32_t n = 53;
        const std::vector<uint8_t> rows = random_rows(n, cols, 3);
        // Starting at column 4 rather than 0 makes a lost or doubled column offset show up.
        expect_lists_of(rows, n, cols, carriers_from_rows(rows.data(), n, 4, cols), 4);
    }
}

TEST(CarrierLists, PartsCutAnywhereAndSlabsOfAnySizeGiveTheSameLists)
{
    const int32_t n = 200, cols = 61;
    const std::vector<uint8_t> rows = random_rows(n, cols, 9);
    std::mt19937 g(5);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Cut the trios into runs (some empty), one part each.
        std::vector<int32_t> cuts = {0, n};
        // Adds 0 to 6 cuts, so there are 1 to 7 parts; a repeated cut, or one at 0 or n, gives an
        // empty part.
        for (int k = 0; k < round % 7; ++k)
            cuts.push_back(static_cast<int32_t>(g() % (n + 1)));
        std::sort(cuts.begin(), cuts.end());
        std::vector<CarrierPart> parts(cuts.size() - 1);
        for (size_t p = 0; p + 1 < cuts.size(); ++p) {
            // The part is told its first trio once, and rows are then added without a trio number.
            // They must therefore come in trio order with none left out, all-zero rows included.
            begin_carrier_part(parts[p], cuts[p]);
            for (int32_t t = cuts[p]; t < cuts[p + 1]; ++t)
                add_carrier_row(parts[p], rows.data() + static_cast<size_t>(t) * cols, cols);
        }
        CarrierLists got;
        // Small slab bounds cut the parts' trios into several slabs each; a
        // trio with more entries than the bound still gets a slab.
        const uint64_t bound = round < 10 ? default_slab_entries : 1 + g() % 300;
        join_carrier_parts(parts, 0, cols, got, bound);
        expect_lists_of(rows, n, cols, got, 0);
        // Bounds here are 1 to 300 entries, so at least one part has to be split. The result rests
        // on the fixed seeds: changing the order of draws changes both cuts and bounds.
        if (round >= 10) {
            EXPECT_GT(got.slabs.size(), parts.size());
        }
        for (const CarrierPart& p : parts)
            EXPECT_TRUE(p.blocks.empty()) << "parts are freed once joined";
    }
}

TEST(CarrierLists, NoTriosOrNoColumnsAreBuiltAndEmpty)
{
    std::vector<CarrierPart> none;
    CarrierLists a;
    EXPECT_FALSE(a.built());
    // Joining zero parts still marks the lists as built, which tells "no carriers" apart from
    // "never made".
    join_carrier_parts(none, 0, 5, a);
    EXPECT_TRUE(a.built());
    EXPECT_EQ(a.entries(), 0u);
    std::vector<uint32_t> t;
    std::vector<uint8_t> s;
    carriers_of(a, 3, t, s);
    EXPECT_TRUE(t.empty());
    const uint8_t row[1] = {7};
    const CarrierLists b = carriers_from_rows(row, 1, 3, 0);
    EXPECT_TRUE(b.built());
    EXPECT_EQ(b.entries(), 0u);
}

} // namespace

namespace {

TEST(CarrierLists, KeepingColumnsEmptiesOnlyTheOthers)
{
    const int32_t n = 120, cols = 45;
    const std::vector<uint8_t> rows = random_rows(n, cols, 21);
    std::vector<CarrierPart> parts(3);
    // Parts of 50, 1 and 69 trios, so one part holds a single trio.
    const int32_t cuts[] = {0, 50, 51, 120};
    for (size_t p = 0; p < 3; ++p) {
        begin_carrier_part(parts[p], cuts[p]);
        for (int32_t t = cuts[p]; t < cuts[p + 1]; ++t)
            add_carrier_row(parts[p], rows.data() + static_cast<size_t>(t) * cols, cols);
    }
    CarrierLists l;
    join_carrier_parts(parts, 10, cols, l, 700);
    std::vector<uint8_t> keep(cols);
    // The flags are indexed from 0, not from the lists' first column 10. Columns 1, 4, up to 43
    // are dropped, and 44 as well, so the last two columns go together.
    for (int32_t c = 0; c < cols; ++c)
        keep[static_cast<size_t>(c)] = c % 3 != 1 && c != cols - 1;
    keep_carrier_columns(l, keep);
    // The expected lists come from a dense copy with the dropped columns zeroed. Those columns
    // must come back empty yet still count in n_cols, so the kept ones hold their numbers.
    std::vector<uint8_t> kept = rows;
    for (int32_t t = 0; t < n; ++t)
        for (int32_t c = 0; c < cols; ++c)
            if (!keep[static_cast<size_t>(c)])
                kept[static_cast<size_t>(t) * cols + static_cast<size_t>(c)] = 0;
    expect_lists_of(kept, n, cols, l, 10);
}

} // namespace
