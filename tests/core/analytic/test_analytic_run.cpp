// p_analytic in a whole run: defined without resampling, the same whatever
// the resample count, and the tail of the statistic the table shows.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

const std::string examples = ORVANE_SOURCE_DIR "/examples";

// A row has as many fields as its tabs give, but getline yields nothing after a trailing tab:
// "a\t\tb" gives three fields, "a\t" only one. A blank line gives an empty row.
std::vector<std::vector<std::string>> table_rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fs(line);
        std::string x;
        while (std::getline(fs, x, '\t'))
            f.push_back(x);
        rows.push_back(f);
    }
    return rows;
}

// A missing name fails the test without stopping it; returning 0 then keeps the caller's index
// inside any non-empty row.
size_t column(const std::vector<std::string>& header, const std::string& name)
{
    for (size_t k = 0; k < header.size(); ++k)
        if (header[k] == name)
            return k;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

} // namespace

TEST(AnalyticRun, DefinedWithNoResamplesAndIndependentOfThem)
{
    ScratchDir d;
    for (const char* f : {"pedigree.txt", "pass.txt", "regions.txt", "weights.txt"})
        d.file(f, read_file(examples + "/" + f));
    for (const char* ro : {"0", "1"}) {
        SCOPED_TRACE(std::string("RO ") + ro);
        std::vector<std::string> tables;
        // Only the resample count differs between the two runs, and it is part of the table's
        // name, so t50.txt does not overwrite t0.txt.
        for (const char* n_perm : {"0", "50"}) {
            const std::string t = std::string("t") + n_perm + ".txt";
            const ProgramResult r = run_program(
                ORVANE_BIN,
                {"--table", t, "pedigree.txt", "pass.txt", "regions.txt", "weights.txt", "res_",
                 "men_", n_perm, "0.05", "0.05", ro, "1"},
                d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
            ASSERT_EQ(r.status, 0) << r.err;
            tables.push_back(read_file(d.path + "/" + t));
        }
        const auto a = table_rows(tables[0]), b = table_rows(tables[1]);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_GT(a.size(), 10u);
        // Positions come from the first table's header and index both tables, so the two must
        // share one column order.
        const size_t pa = column(a[0], "p_analytic"), st = column(a[0], "status"),
                     inf = column(a[0], "n_informative_trios"), pe = column(a[0], "p_empirical");
        int defined = 0;
        for (size_t k = 1; k < a.size(); ++k) {
            // Compared as text, so the two runs must agree to the last printed digit.
            EXPECT_EQ(a[k][pa], b[k][pa]) << a[k][0];
            EXPECT_EQ(a[k][pe], "NA");
            // Skipping these rows also keeps "NA" away from std::stod, which would throw on it.
            if (a[k][st] != "tested" || a[k][inf] == "0") {
                EXPECT_EQ(a[k][pa], "NA") << a[k][0];
                continue;
            }
            ASSERT_NE(a[k][pa], "NA") << a[k][0];
            const double p = std::stod(a[k][pa]);
            EXPECT_TRUE(p > 0 && p <= 1) << a[k][0];
            ++defined;
        }
        // Without this count, a table with NA in every row could pass the loop.
        EXPECT_GT(defined, 10);
    }
}
