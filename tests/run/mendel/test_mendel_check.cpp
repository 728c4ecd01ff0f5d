/*
 * Tests the pass that classifies each trio at each variant and counts complete and inconsistent
 * trios, and the report writer that uses those counts. Order matters: check_mendel fills
 * phenotypes, states and counts in a RunData sized beforehand, then write_mendel_report turns the
 * counts into text and stores the rates in the same object. The tests of the report alone set any
 * counts by hand and skip the first step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data/run_data.h"
#include "run/mendel/mendel_check.h"
#include "core/qc/trio_state.h"
#include "support/program_run.h"

namespace {


// Allocates one state byte per trio and variant, and at least one byte so that an empty table
// still has storage. The bytes are filled up front, so no comparison rests on uninitialised
// memory; the count vectors are left to check_mendel or the test.
RunData sized_run(int32_t n, int32_t nall)
{
    RunData d;
    d.n = n;
    d.nall = nall;
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(nall);
    d.trio_state.reset(new uint8_t[bytes ? bytes : 1]);
    for (size_t i = 0; i < bytes; ++i)
        d.trio_state[i] = 0xee;
    return d;
}

// Three trios at five variants (offspring, first parent, second parent):
//   variant 1: 0 0 0 | 1 0 0 (error) | 0 0 2 (error)
//   variant 2: all three inconsistent
//   variant 3: 9 0 0 (missing) | 0 2 -9 (complete, cleared by a rule) | 1 1 1
//   variant 4: no complete trio
//   variant 5: 2 5 0 (complete, cleared by a rule) | 1 0 1 | 0 1 1
const char* const three_trios =
    "fam1 kid1 dad1 mom1 1 2.5 0 0 9 9 2\n"
    "fam1 dad1 0 0 1 -9 0 2 0 0 5\n"
    "fam1 mom1 0 0 2 NA 0 2 0 0 0\n"
    "fam2 kid2 dad2 mom2 2 -1 1 1 0 0 1\n"
    "fam2 dad2 0 0 1 -9 0 2 2 9 0\n"
    "fam2 mom2 0 0 2 -9 0 2 -9 0 1\n"
    "fam3 kid3 dad3 mom3 1 0.125 0 2 1 1 0\n"
    "fam3 dad3 0 0 1 -9 0 0 1 1 1\n"
    "fam3 mom3 0 0 2 -9 2 1 1 9 1\n";

// Each rate is errors over complete trios, not over all trios: marker 3 has 1 error in 2 complete
// trios, hence 0.5, as the third has a missing code. Marker 4 has no complete trio and gives 0.
const char* const three_trios_report =
    "For marker 1 there are 2 (0.666667) mendel errors\n"
    "For marker 2 there are 3 (1.000000) mendel errors\n"
    "For marker 3 there are 1 (0.500000) mendel errors\n"
    "For marker 4 there are 0 (0.000000) mendel errors\n"
    "For marker 5 there are 1 (0.333333) mendel errors\n";

void expect_three_trios_checked(const RunData& d)
{
    EXPECT_EQ(d.pheno, (std::vector<float>{2.5f, -1.0f, 0.125f}));
    EXPECT_EQ(d.complete_trios, (std::vector<int32_t>{3, 3, 2, 0, 3}));
    EXPECT_EQ(d.mend_errors, (std::vector<int32_t>{2, 3, 1, 0, 1}));
    const uint8_t c = cleared_trio_state;
    // Missing and inconsistent trios both end as the cleared state; only consistent ones keep
    // their codes. Trio 1 keeps variant 1 alone: variants 2 and 5 are errors, 3 and 4 are missing.
    const std::vector<std::vector<uint8_t>> want = {
        {encode_trio_state(0, 0, 0), c, c, c, c},
        {c, c, c, c, encode_trio_state(1, 0, 1)},
        {c, c, encode_trio_state(1, 1, 1), c, encode_trio_state(0, 1, 1)},
    };
    for (int32_t t = 0; t < 3; ++t)
        EXPECT_EQ(std::vector<uint8_t>(d.trio_row(t), d.trio_row(t) + 5), want[t])
            << "trio " << t + 1;
}

} // namespace

TEST(CheckMendel, ClassifiesEveryTrioAndWritesTheReport)
{
    ScratchDir dir;
    RunData d = sized_run(3, 5);
    Error err;
    ASSERT_TRUE(check_mendel(dir.file("ped.txt", three_trios), d, err)) << err.text;
    expect_three_trios_checked(d);

    const std::string report = dir.path + "/report.txt";
    ASSERT_TRUE(write_mendel_report(report, d, err)) << err.text;
    EXPECT_EQ(read_file(report), three_trios_report);
    const std::vector<float> rates{static_cast<float>(2.0 / 3.0), 1.0f, 0.5f, 0.0f,
                                   static_cast<float>(1.0 / 3.0)};
    EXPECT_EQ(d.mend, rates);
}

// Each record is one line: the separators within it and its line end may
// vary, but a record broken over lines or run into the next is refused.
TEST(CheckMendel, RecordsAreLinesOfAnySeparators)
{
    std::string wrapped, crlf, joined, tabbed;
    for (const char* c = three_trios; *c; ++c) {
        wrapped += *c == ' ' ? '\n' : *c;
        crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
        joined += *c == '\n' ? '\t' : *c;
        tabbed += *c == ' ' ? std::string(" \t ") : std::string(1, *c);
    }
    ScratchDir dir;
    for (const std::string& text : {crlf, tabbed}) {
        RunData d = sized_run(3, 5);
        Error err;
        ASSERT_TRUE(check_mendel(dir.file("ped.txt", text), d, err)) << err.text;
        expect_three_trios_checked(d);
    }
    for (const std::string& text : {wrapped, joined}) {
        RunData d = sized_run(3, 5);
        Error err;
        EXPECT_FALSE(check_mendel(dir.file("ped.txt", text), d, err));
        EXPECT_NE(err.text.find(" line 1: trio 1, offspring record: the line "), std::string::npos)
            << err.text;
    }
}

TEST(CheckMendel, TextAfterTheLastTrioIsRefused)
{
    ScratchDir dir;
    RunData d = sized_run(1, 5);
    Error err;
    const std::string path = dir.file("ped.txt", std::string(three_trios).substr(0, 98) +
                                                     "garbage follows");
    EXPECT_FALSE(check_mendel(path, d, err));
    EXPECT_EQ(err.text, path + " line 4: the line is part of no trio (every trio is three "
                               "lines; the last whole trio ends on line 3)");
}

TEST(CheckMendel, NamesTheRecordHoldingAnOddCodeOfACompleteTrio)
{
    struct Case {
        const char* codes[3];   // offspring, first parent, second parent
        std::string message;    // after "PATH"
    };
    const Case cases[] = {
        {{"1 -9", "1 0", "1 0"},
         " line 1: trio 1, variant 2: codes -9 (offspring), 0 and 0 (parents) are outside 0 to 2 "
         "in a complete trio; missing genotypes are written as 9"},
        {{"1 0", "1 4", "1 4"},
         " line 2: trio 1, variant 2: codes 0 (offspring), 4 and 4 (parents) are outside 0 to 2 "
         "in a complete trio; missing genotypes are written as 9"},
        {{"1 0", "1 0", "1 -9"},
         " line 3: trio 1, variant 2: codes 0 (offspring), 0 and -9 (parents) are outside 0 to 2 "
         "in a complete trio; missing genotypes are written as 9"},
        {{"3 1", "3 1", "2 1"},
         " line 1: trio 1, variant 1: codes 3 (offspring), 3 and 2 (parents) are outside 0 to 2 "
         "in a complete trio; missing genotypes are written as 9"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string text = std::string("f o a b 1 0.5 ") + c.codes[0] + "\nf a 0 0 1 -9 " +
                                 c.codes[1] + "\nf b 0 0 2 -9 " + c.codes[2] + "\n";
        const std::string p = dir.file("ped.txt", text);
        RunData d = sized_run(1, 2);
        Error err;
        EXPECT_FALSE(check_mendel(p, d, err));
        EXPECT_EQ(err.text, p + c.message);
    }
}

TEST(WriteMendelReport, OneLinePerVariant)
{
    RunData d = sized_run(0, 7);
    // The counts are set directly in a run without trios, so the denominators can only come from
    // complete_trios. 0 of 0 gives 0, and 1 of 9999 is about 0.00010001, printed as 0.000100.
    d.mend_errors = {0, 3, 2, 1, 1, 1, 0};
    d.complete_trios = {5, 3, 3, 7, 3, 9999, 0};
    ScratchDir dir;
    const std::string report = dir.path + "/report.txt";
    Error err;
    ASSERT_TRUE(write_mendel_report(report, d, err)) << err.text;
    EXPECT_EQ(read_file(report), "For marker 1 there are 0 (0.000000) mendel errors\n"
                                 "For marker 2 there are 3 (1.000000) mendel errors\n"
                                 "For marker 3 there are 2 (0.666667) mendel errors\n"
                                 "For marker 4 there are 1 (0.142857) mendel errors\n"
                                 "For marker 5 there are 1 (0.333333) mendel errors\n"
                                 "For marker 6 there are 1 (0.000100) mendel errors\n"
                                 "For marker 7 there are 0 (0.000000) mendel errors\n");
    EXPECT_EQ(d.mend[3], static_cast<float>(1.0 / 7.0));
    EXPECT_EQ(d.mend[6], 0.0f);
}

TEST(WriteMendelReport, NoVariantsGiveAnEmptyFile)
{
    ScratchDir dir;
    // The file has content beforehand, so an empty result shows that the writer truncates it even
    // with nothing to write.
    const std::string report = dir.file("report.txt", "old content\n");
    RunData d = sized_run(3, 0);
    Error err;
    ASSERT_TRUE(write_mendel_report(report, d, err)) << err.text;
    EXPECT_TRUE(file_exists(report));
    EXPECT_EQ(read_file(report), "");
}

TEST(WriteMendelReport, CreateAndWriteFailuresAreErrors)
{
    ScratchDir dir;
    RunData d = sized_run(0, 3);
    d.mend_errors = {0, 0, 0};
    d.complete_trios = {0, 0, 0};
    {
        const std::string report = dir.path + "/no/such/dir/report.txt";
        Error err;
        EXPECT_FALSE(write_mendel_report(report, d, err));
        EXPECT_EQ(err.text, report + ": cannot create for writing: No such file or directory");
    }
    {
        Error err;
        // On Linux, /dev/full can be opened, but writes to it fail for lack of space. A report
        // this short may sit in an output buffer, so the failure can surface as late as the flush
        // or close.
        EXPECT_FALSE(write_mendel_report("/dev/full", d, err));
        EXPECT_EQ(err.text, "/dev/full: write failed: No space left on device");
    }
}
