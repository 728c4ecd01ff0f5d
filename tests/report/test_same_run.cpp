// orvane-report takes the files of one run only: two study runs' files are
// told apart by their fingerprints (the table's line, the run.txt beside
// the result), the trio checks by the study beside them, and the
// eleven-argument run's files, which carry none, by the table's statistic
// and scale columns against the result file's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

// Simulates one data set, prepares it as two studies, runs the first study with two statistics in
// both the study form and the eleven-argument form, and then hands orvane-report matching and
// mixed sets of these files. Matching sets must give status 0, mixed ones status 2 and an error
// naming the file that does not belong. Each stage reads what the one before wrote, so their order
// is fixed. The last number in this file name is ro, 0 for vc and 1 for burden, so the name fits
// the vc runs only.
const char* const result = "result_0.050000_0.050000_0.txt";

TEST(SameRun, FilesOfTwoRunsAreRefusedNamingBoth)
{
    ScratchDir d;
    ASSERT_EQ(run_program(ORVANE_SIMULATE_BIN,
                          {"--vcf", "--trios", "40", "--variants", "200", "--regions", "6",
                           "--seed", "4", "sim"},
                          d.path)
                  .status,
              0);
    for (const char* out : {"prep", "prep2"}) {
        std::vector<std::string> a = {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped",
                                      "--genes", "sim/genes.bed", "--out", out};
        // The mask is the only difference between the two studies, and it must be enough to tell
        // their fingerprints apart.
        if (std::string(out) == "prep2")
            a.insert(a.end(), {"--mask", "sim/mask.txt"});
        ASSERT_EQ(run_program(ORVANE_PREPARE_BIN, a, d.path).status, 0);
    }
    // Both runs read prep with the same cut-offs, so their files differ by run and not by study.
    for (const char* stat : {"vc", "burden"}) {
        const ProgramResult r = run_program(
            ORVANE_BIN, {"--study", "prep", "--out", std::string("run_") + stat, "--n-perm", "50",
                         "--maf", "0.05", "--statistic", stat},
            d.path);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The eleven-argument runs on the same files, vc and burden, with tables.
    for (const char* ro : {"0", "1"}) {
        const std::string out = std::string("eleven_") + ro;
        // This form is given file prefixes such as eleven_0/result_ instead of an output folder,
        // so the folder is made beforehand.
        std::filesystem::create_directory(d.path + "/" + out);
        ASSERT_EQ(run_program(ORVANE_BIN,
                              {"--pvalues", "--table", out + "/table.txt", "prep/trios.orv",
                               "prep/pass.txt", "prep/regions.txt", "prep/weights.txt",
                               out + "/result_", out + "/mendel_", "50", "0.05", "0.05", ro, "2"},
                              d.path)
                      .status,
                  0);
    }
    // Every call writes to the same page.html, which is fine because only the status and the error
    // text are checked.
    auto report = [&](std::vector<std::string> a) {
        a.insert(a.end(), {"--out", "page.html"});
        return run_program(ORVANE_REPORT_BIN, a, d.path);
    };
    const std::string vc_result = std::string("run_vc/") + result;
    EXPECT_EQ(report({vc_result, "--table", "run_vc/table.txt", "--trio-checks",
                      "prep/trio_checks.tsv"})
                  .status,
              0);
    const ProgramResult mixed = report({vc_result, "--table", "run_burden/table.txt"});
    EXPECT_EQ(mixed.status, 2);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix; the
    // fingerprint values that follow are left open.
    EXPECT_EQ(mixed.err.rfind("orvane-report: error: run_burden/table.txt: from another run than " +
                                  vc_result + " (run_vc/run.txt) (run fingerprint ",
                              0),
              0u)
        << mixed.err;
    const ProgramResult report_of_other =
        report({vc_result, "--mendel", std::string("run_burden/mendel_0.050000_0.050000_1.txt")});
    EXPECT_EQ(report_of_other.status, 2);
    EXPECT_NE(report_of_other.err.find("from another run than"), std::string::npos);
    // The table does belong to the vc run, so the refusal can come only from the trio checks of
    // prep2.
    const ProgramResult other_study =
        report({vc_result, "--table", "run_vc/table.txt", "--trio-checks", "prep2/trio_checks.tsv"});
    EXPECT_EQ(other_study.status, 2);
    EXPECT_EQ(other_study.err.rfind("orvane-report: error: prep2/trio_checks.tsv: from another "
                                    "study than " + vc_result +
                                        " (run_vc/run.txt) (study fingerprint ",
                                    0),
              0u)
        << other_study.err;
    // Without fingerprints, the columns tell.
    EXPECT_EQ(report({std::string("eleven_0/") + result, "--table", "eleven_0/table.txt"}).status,
              0);
    const ProgramResult columns =
        report({std::string("eleven_0/") + result, "--table", "eleven_1/table.txt"});
    EXPECT_EQ(columns.status, 2);
    EXPECT_NE(columns.err.find("eleven_1/table.txt line 2: region GENE1: column scaled_stat is"),
              std::string::npos)
        << columns.err;
    EXPECT_NE(columns.err.find(": not the files of one run\n"), std::string::npos);
}

} // namespace
