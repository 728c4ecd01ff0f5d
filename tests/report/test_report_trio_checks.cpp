// orvane-report --trio-checks: the trio section from a real
// trio_checks.tsv, and a bad table refused with one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_fixtures.h"
#include "support/program_run.h"
#include "prepare/triocheck/trio_study.h"

// Runs the whole chain in one scratch folder: a study with planted faults is written,
// orvane-prepare derives trio_checks.tsv from it, and orvane-report builds an HTML page from that
// table and a fixture result. Two more report runs in the same folder must then stop with status 2
// and an exact message. The statuses of the first two runs are asserted, not just expected,
// because the steps after them read the files they leave.
TEST(ReportTrioChecks, ShowsRatesIbs0TheCutOffsAndTheFlaggedTrios)
{
    ScratchDir d;
    TrioStudyPlan plan;
    plan.trios = 80;
    plan.variants = 1500;
    plan.unrelated_fathers = {7};
    // One swap gives two children the wrong mother, so with the father above the page must count 1
    // father and 2 mothers, and list F7, F20 and F21.
    plan.mother_swaps = {{20, 21}};
    write_trio_study(d.path, plan);
    const ProgramResult p = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "study.vcf", "--ped", "study.ped", "--genes", "genes.bed", "--out", "out"},
        d.path);
    ASSERT_EQ(p.status, 0) << p.err;
    d.file(fixture_result_name, fixture_result);
    const ProgramResult r = run_program(
        ORVANE_REPORT_BIN,
        {fixture_result_name, "--trio-checks", "out/trio_checks.tsv", "--trio-error-cutoff", "0.02"},
        d.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read_file(d.path + "/report.html");
    for (const char* part :
         {"<h2>Trio checks</h2>", "80 trios (<code>out/trio_checks.tsv</code>)",
          "<strong>1 father and 2 mothers fail the parent&ndash;offspring call</strong>",
          "0 trios fail the sex check; 0 were dropped",
          "cut-off 0.012", "cut-off 0.02", "<h3>Flagged trios</h3>", "<td>F7_o</td><td>U0</td>",
          "<td>F20_o</td>", "<td>F21_o</td>"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    // Trio 30 has no planted fault, so its cell would mean that unflagged trios are listed too.
    EXPECT_EQ(page.find("<td>F30_o</td>"), std::string::npos);

    d.file("bad.tsv", "fid\toffspring\n");
    const ProgramResult bad = run_program(
        ORVANE_REPORT_BIN, {fixture_result_name, "--trio-checks", "bad.tsv", "--out", "b.html"},
        d.path);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "orvane-report: error: bad.tsv line 1: no column 'father' in the header: "
                       "not a trio_checks.tsv of orvane-prepare\n");
    // The page gets its own name here because report.html already exists from the good run and
    // would hide a page written in spite of the error.
    EXPECT_FALSE(file_exists(d.path + "/b.html"));
    const ProgramResult alone = run_program(
        ORVANE_REPORT_BIN, {fixture_result_name, "--trio-error-cutoff", "0.1"}, d.path);
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err, "orvane-report: error: --trio-error-cutoff is only used with "
                         "--trio-checks FILE\n");
}
