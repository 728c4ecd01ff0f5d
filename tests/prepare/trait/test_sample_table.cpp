#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/trait/sample_table.h"
#include "support/program_run.h"

// Phenotype tables of a million columns exist: the header is checked with a
// hash set (pairwise it took minutes). A name given twice is still found,
// wherever it is, and a wanted column at the far end is still read.
TEST(SampleTable, WideHeadersAreCheckedInOnePass)
{
    const int columns = 100000;
    std::string header = "FID IID";
    for (int i = 0; i < columns; ++i)
        header += " c" + std::to_string(i);
    std::string row = "F1 o1";
    for (int i = 0; i < columns; ++i)
        row += i + 1 == columns ? " 2.5" : " 1";
    ScratchDir dir;
    {
        const std::string p = dir.file("wide.txt", header + "\n" + row + "\n");
        SampleTable t;
        Error err;
        ASSERT_TRUE(read_sample_table(p, {"c99999", "c0"}, t, err)) << err.text;
        ASSERT_EQ(t.values.size(), 1u);
        EXPECT_EQ(t.values[0], (std::vector<double>{2.5, 1.0}));
    }
    {
        const std::string p = dir.file("twice.txt", header + " c17\n");
        SampleTable t;
        Error err;
        EXPECT_FALSE(read_sample_table(p, {"c0"}, t, err));
        EXPECT_EQ(err.text, p + " line 1: column 'c17' is named twice in the header");
    }
}
