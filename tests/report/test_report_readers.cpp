// The three files the report reads: what they accept, and the one-line
// "FILE line N: ..." message for what they do not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/mendel_rates.h"
#include "report/result_table.h"
#include "run/table/variant_table.h"
#include "support/program_run.h"

namespace {

const std::string good_line =
    "GENE1 1 20 39.269493 18.799604 -nan -82.528351 3.739018e-03 NA 4.995005e-03\n";

} // namespace

TEST(ReadResultFile, ReadsLinesWithPValues)
{
    ScratchDir dir;
    // The second line ends in a carriage return, which must not stick to the last field or 1.0e-3
    // would fail to parse. The last line has no newline and still has to count as a row.
    const std::string p = dir.file(
        "r.txt", good_line +
                     "a<&\"b 5 3 inf 2.000000 nan 1.5 0.000000e+00 1.000000e+00 1.0e-3\r\n"
                     "G3 7 7 -inf -0.000000 +2.5 1e-2 NA NA 1\n"
                     "G4 1 2 1.0 1.0 1.0 1.0 1e-310 NA 1");   // no final line end
    std::vector<ResultRow> rows;
    Error err;
    // ASSERT rather than EXPECT, because the checks below index rows[0] to rows[3] and would run
    // past the end of a shorter table.
    ASSERT_TRUE(read_result_file(p, rows, err)) << err.text;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "GENE1");
    EXPECT_EQ(rows[0].first, 1);
    EXPECT_EQ(rows[0].last, 20);
    EXPECT_DOUBLE_EQ(rows[0].scaled_stat, 39.269493);
    EXPECT_TRUE(std::isnan(rows[0].kurtosis_stat));
    EXPECT_DOUBLE_EQ(rows[0].kurtosis_df, -82.528351);
    EXPECT_DOUBLE_EQ(rows[0].p_scaled, 3.739018e-03);
    // NA is held as NaN in memory, the same as a nan statistic. The texts are not interchangeable,
    // though: the refusal cases below show nan turned down in a p-value column.
    EXPECT_TRUE(std::isnan(rows[0].p_kurtosis));
    EXPECT_EQ(rows[1].name, "a<&\"b");
    EXPECT_EQ(rows[1].first, 5);   // a last bound below the first is a region too
    EXPECT_EQ(rows[1].last, 3);
    EXPECT_EQ(rows[1].scaled_stat, INFINITY);
    // Both ends of the p-value range are accepted: 0 here and 1 on the next line.
    EXPECT_EQ(rows[1].p_scaled, 0.0);
    EXPECT_EQ(rows[1].p_kurtosis, 1.0);
    EXPECT_EQ(rows[2].scaled_stat, -INFINITY);
    EXPECT_DOUBLE_EQ(rows[2].kurtosis_stat, 2.5);
    EXPECT_TRUE(std::isnan(rows[2].p_scaled));
    EXPECT_EQ(rows[2].p_empirical, 1.0);
    EXPECT_GT(rows[3].p_scaled, 0.0);   // a subnormal p-value is a value
}

TEST(ReadResultFile, EmptyFileIsAnEmptyTable)
{
    ScratchDir dir;
    // Starts with three rows so that an empty result proves the reader drops what the caller's
    // vector held.
    std::vector<ResultRow> rows(3);
    Error err;
    ASSERT_TRUE(read_result_file(dir.file("r.txt", ""), rows, err)) << err.text;
    EXPECT_TRUE(rows.empty());
}

TEST(ReadResultFile, RefusesBadLinesNamingFileAndLine)
{
    // content is a std::string, not a C string, because one case carries a NUL byte in the middle.
    struct Case {
        const char* what;
        std::string content;
        const char* message;   // after "PATH"
    };
    // One character over the limit of 99, so it pins the exact boundary.
    const std::string long_name(100, 'x');
    const Case cases[] = {
        {"run without --pvalues",
         "GENE1 1 20 39.269493 18.799604 -nan -82.528351\n",
         " line 1: the result file has no p-value columns; run orvane with --pvalues"},
        {"a Mendelian error report",
         "For marker 1 there are 0 (0.000000) mendel errors\n",
         " line 1: not a result file of orvane --pvalues: 9 fields where a result line has 10 "
         "(name first last scaled_stat scaled_df kurtosis_stat kurtosis_df p_scaled p_kurtosis "
         "p_empirical)"},
        {"seven fields that are no result line",
         "fam1 kid1 dad1 mom1 1 2.5 0\n",
         " line 1: not a result file of orvane --pvalues: 7 fields where a result line has 10 "
         "(name first last scaled_stat scaled_df kurtosis_stat kurtosis_df p_scaled p_kurtosis "
         "p_empirical)"},
        {"a short line later", good_line + "G2 1 2 1 1 1 1 NA NA\n",
         " line 2: 9 fields where a result line has 10"},
        {"a long line later", good_line + "G2 1 2 1 1 1 1 NA NA 1 extra\n",
         " line 2: 11 fields where a result line has 10"},
        {"a blank line", good_line + "\n" + good_line,
         " line 2: 0 fields where a result line has 10"},
        {"bound not a number", "G 1x 2 1 1 1 1 NA NA 1\n",
         " line 1: column 2 (first): '1x' is not a variant number"},
        {"bound zero", "G 1 0 1 1 1 1 NA NA 1\n",
         " line 1: column 3 (last): '0' is not a variant number"},
        {"bound beyond 32 bits", "G 1 2147483648 1 1 1 1 NA NA 1\n",
         " line 1: column 3 (last): '2147483648' is not a variant number"},
        {"statistic not a number", good_line + "G 1 2 1 abc 1 1 NA NA 1\n",
         " line 2: column 5 (scaled_df): 'abc' is not a number"},
        {"hexadecimal statistic", "G 1 2 1 1 0x10 1 NA NA 1\n",
         " line 1: column 6 (kurtosis_stat): '0x10' is not a number"},
        {"p-value above 1", "G 1 2 1 1 1 1 1.5 NA 1\n",
         " line 1: column 8 (p_scaled): '1.5' is not a p-value (a number from 0 to 1, or NA)"},
        {"p-value nan", "G 1 2 1 1 1 1 NA nan 1\n",
         " line 1: column 9 (p_kurtosis): 'nan' is not a p-value (a number from 0 to 1, or NA)"},
        {"p-value negative", "G 1 2 1 1 1 1 NA NA -1e-3\n",
         " line 1: column 10 (p_empirical): '-1e-3' is not a p-value (a number from 0 to 1, or "
         "NA)"},
        {"lower-case na", "G 1 2 1 1 1 1 na NA 1\n",
         " line 1: column 8 (p_scaled): 'na' is not a p-value (a number from 0 to 1, or NA)"},
        {"name too long", long_name + " 1 2 1 1 1 1 NA NA 1\n",
         " line 1: the region name is 100 characters long, more than 99"},
        {"NUL byte", good_line + std::string("G 1 2 1 1 1 1 NA NA 1\0\n", 23),
         " line 2: holds a NUL byte at character 22; not a text file"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string p = dir.file("r.txt", c.content);
        // New rows and a new error for each case, so a message left by the previous one cannot
        // satisfy this one.
        std::vector<ResultRow> rows;
        Error err;
        EXPECT_FALSE(read_result_file(p, rows, err)) << c.what;
        EXPECT_EQ(err.text, p + c.message) << c.what;
    }
    Error err;
    std::vector<ResultRow> rows;
    // Nothing was opened, so this message carries no line number, unlike the directory case below.
    EXPECT_FALSE(read_result_file(dir.path + "/missing.txt", rows, err));
    EXPECT_EQ(err.text, dir.path + "/missing.txt: cannot open for reading: No such file or "
                                   "directory");
    // Cleared so that the text compared next can only come from the directory read.
    err = Error{};
    EXPECT_FALSE(read_result_file(dir.path, rows, err));
    EXPECT_EQ(err.text, dir.path + " line 1: read failed: Is a directory");
}

TEST(ReadMendelReport, ReadsRatesAndRefusesOtherLines)
{
    ScratchDir dir;
    const std::string good = "For marker 1 there are 0 (0.000000) mendel errors\n"
                             "For marker 2 there are 21 (0.210000) mendel errors\n";
    std::vector<MendelRate> rates;
    Error err;
    ASSERT_TRUE(read_mendel_report(dir.file("m.txt", good), rates, err)) << err.text;
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(rates[1].marker, 2);
    EXPECT_EQ(rates[1].errors, 21);
    EXPECT_DOUBLE_EQ(rates[1].rate, 0.21);

    struct Case {
        std::string content;
        const char* message;
    };
    // The last two cases share one message for different reasons: 0.5 is a valid rate without its
    // parentheses, while (1.5) has them but lies above 1.
    const Case cases[] = {
        {good + good_line,
         " line 3: not a line of a Mendelian error report 'For marker Q there are K (RATE) "
         "mendel errors'"},
        {"For marker x there are 0 (0.000000) mendel errors\n",
         " line 1: marker 'x' is not a variant number"},
        {"For marker 1 there are -2 (0.000000) mendel errors\n",
         " line 1: '-2' is not a count of errors"},
        {"For marker 1 there are 2 0.5 mendel errors\n",
         " line 1: '0.5' is not an error rate in parentheses"},
        {"For marker 1 there are 2 (1.5) mendel errors\n",
         " line 1: '(1.5)' is not an error rate in parentheses"},
    };
    for (const Case& c : cases) {
        const std::string p = dir.file("m.txt", c.content);
        Error e;
        EXPECT_FALSE(read_mendel_report(p, rates, e));
        EXPECT_EQ(e.text, p + c.message);
    }
}

TEST(ReadVariantTable, ReadsPositionsAndRefusesOtherLines)
{
    ScratchDir dir;
    // Covers what the reader tolerates: a # header, columns beyond the seventh, a blank line
    // (refused in a result file) and a gap in the numbering, as variant 3 is absent.
    const std::string p = dir.file("v.txt", "#number CHROM POS ID REF ALT counted\n"
                                            "1 chr1 100 rs1 A G G\n"
                                            "2 chr1 250 . C T T extra columns\n"
                                            "\n"
                                            "4 chr2 50 rs4 G A A\n");
    VariantTable t;
    Error err;
    ASSERT_TRUE(read_variant_table(p, t, err)) << err.text;
    // Each chromosome name is stored once, in order of first appearance, although chr1 is on two
    // lines.
    EXPECT_EQ(t.chroms, (std::vector<std::string>{"chr1", "chr2"}));
    EXPECT_TRUE(has_variant(t, 1));
    EXPECT_TRUE(has_variant(t, 4));
    EXPECT_FALSE(has_variant(t, 3));   // not listed
    // Variant 3 is a gap below the highest number and 5 lies past it; both lookups have to answer
    // false.
    EXPECT_FALSE(has_variant(t, 5));
    // The columns are indexed by variant number minus one, so variant 2 is at pos[1]. On the next
    // line chrom[3] belongs to variant 4 and holds 1, the index of chr2 in chroms.
    EXPECT_EQ(t.pos[1], 250);
    EXPECT_EQ(t.chrom[3], 1);
    EXPECT_EQ(t.id[0], "rs1");

    struct Case {
        const char* content;
        const char* message;
    };
    // These files start without a # line, so the header is optional. The last case guards the
    // indexing by number: a single line numbered 2000000000 would otherwise call for that many
    // entries.
    const Case cases[] = {
        {"1 chr1\n", " line 1: 2 fields where a variant line has at least 3 (number CHROM POS ...)"},
        {"one chr1 100 rs1 A G G\n", " line 1: column 1: 'one' is not a variant number"},
        {"1 chr1 -5 rs1 A G G\n", " line 1: column 3: '-5' is not a position"},
        {"1 chr1 5 rs1 A G G\n1 chr1 6 rs2 A G G\n", " line 2: variant 1 is listed twice"},
        {"2000000000 chr1 5 rs1 A G G\n",
         " line 1: variant number 2000000000 is far beyond the 0 before it"},
    };
    for (const Case& c : cases) {
        const std::string q = dir.file("v.txt", c.content);
        Error e;
        EXPECT_FALSE(read_variant_table(q, t, e));
        EXPECT_EQ(e.text, q + c.message);
    }
}
