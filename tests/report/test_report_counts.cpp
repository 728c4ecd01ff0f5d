// The transmission counts on the page of a run of many tests: the driving
// test's T:U and odds ratio in the top table, a region's variants under its
// name, the affected beside the unaffected offspring, and the LOVO lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

bool has(const std::string& page, const std::string& part)
{
    return page.find(part) != std::string::npos;
}

} // namespace

TEST(ReportCounts, TopTableControlsAndLovo)
{
    ScratchDir d;
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--vcf", "--design", "case-control", "--trios", "150", "--variants", "300", "--regions",
         "10", "--seed", "4", "--maf-max", "0.2", "--signal-regions", "2", "sim"},
        d.path);
    ASSERT_EQ(sim.status, 0) << sim.err;
    // The default plan of a region study: one mask of every member, one bin.
    const ProgramResult prep = run_program(
        ORVANE_PREPARE_BIN,
        {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped", "--genes", "sim/genes.bed", "--out",
         "one"},
        d.path);
    ASSERT_EQ(prep.status, 0) << prep.err;
    const ProgramResult run = run_program(
        ORVANE_BIN,
        {"--study", "one", "--out", "out", "--n-perm", "100", "--maf", "0.2", "--variant-table",
         "--lovo", "1"},
        d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramResult r = run_program(ORVANE_REPORT_BIN, {"out"}, d.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read_file(d.path + "/report.html");

    // The LOVO region: its lines' region, linked from the top table.
    std::vector<std::string> lovo = split_on(read_file(d.path + "/out/lovo.tsv"), '\n');
    // The run's fingerprint line comes before the header.
    if (!lovo.empty() && lovo[0][0] == '#')
        lovo.erase(lovo.begin());
    ASSERT_GT(lovo.size(), 2u);
    const std::string region = split_on(lovo[1], '\t')[0];
    const std::string test = split_on(lovo[1], '\t')[1];
    const std::string statistic = split_on(lovo[1], '\t')[2];
    EXPECT_TRUE(has(page, "<a href=\"#lovo-" + region + "\">LOVO</a>"));
    EXPECT_TRUE(has(page, "<h3 id=\"lovo-" + region + "\">" + region + "</h3>"));
    // Its driving test's T:U of affected and unaffected offspring, from tests.tsv.
    std::vector<std::string> lines = split_on(read_file(d.path + "/out/tests.tsv"), '\n');
    // The run's fingerprint line comes before the header.
    if (!lines.empty() && lines[0][0] == '#')
        lines.erase(lines.begin());
    const std::vector<std::string> head = split_on(lines[0], '\t');
    auto col = [&](const char* name) {
        return static_cast<size_t>(std::find(head.begin(), head.end(), name) - head.begin());
    };
    bool found = false;
    for (const std::string& l : lines) {
        const std::vector<std::string> f = split_on(l, '\t');
        if (f.size() != head.size() || f[col("test")] != test || f[col("statistic")] != statistic)
            continue;
        found = true;
        EXPECT_TRUE(has(page, "<td class=\"num\">" + f[col("T_affected")] + ":" +
                                  f[col("U_affected")] + "</td><td class=\"num\">" +
                                  f[col("T_unaffected")] + ":" + f[col("U_unaffected")] +
                                  "</td>"))
            << test;
    }
    EXPECT_TRUE(found) << test;
    // The region's variants open under its name, with their counts.
    EXPECT_TRUE(has(page, "<details><summary>" + region + "</summary><table>"));
    for (const std::string& l : split_on(read_file(d.path + "/out/variants.tsv"), '\n')) {
        const std::vector<std::string> f = split_on(l, '\t');
        if (f.size() > 7 && f[7] == region) {
            EXPECT_TRUE(has(page, "<tr><td class=\"num\">" + f[0] + "</td><td>" + f[3] + "</td>"))
                << l;
        }
    }
    // The negative control beside the affected.
    EXPECT_TRUE(has(page, "<section id=\"controls\"><h2>Transmission to affected and "
                          "unaffected offspring</h2>"));
    EXPECT_TRUE(has(page, "<td class=\"name\">all.0.2</td>"));
}

// The page of a single run with its table: each top region's T:U and odds
// ratio from the table's count columns.
TEST(ReportCounts, SingleRunTopTableFromTheTable)
{
    ScratchDir d;
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN,
        {"--vcf", "--design", "case-control", "--trios", "100", "--variants", "200", "--regions",
         "6", "--seed", "5", "--maf-max", "0.2", "--signal-regions", "1", "sim"},
        d.path);
    ASSERT_EQ(sim.status, 0) << sim.err;
    ASSERT_EQ(run_program(ORVANE_PREPARE_BIN,
                          {"--vcf", "sim/study.vcf", "--ped", "sim/study.ped", "--genes",
                           "sim/genes.bed", "--out", "one"},
                          d.path)
                  .status,
              0);
    const ProgramResult run = run_program(
        ORVANE_BIN,
        {"--study", "one", "--out", "out", "--n-perm", "50", "--maf", "0.2", "--statistic",
         "burden"},
        d.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramResult r = run_program(
        ORVANE_REPORT_BIN,
        {"out/result_0.200000_0.050000_1.txt", "--table", "out/table.txt"}, d.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read_file(d.path + "/report.html");
    EXPECT_TRUE(has(page, "<th class=\"num\">T:U affected</th><th class=\"num\">T:U "
                          "unaffected</th><th class=\"num\">T/U (95 % CI)</th><th>direction</th>"));
    int rows = 0;
    std::vector<std::string> head;
    for (const std::string& l : split_on(read_file(d.path + "/out/table.txt"), '\n')) {
        const std::vector<std::string> f = split_on(l, '\t');
        if (l.empty() || l[0] == '#')
            continue;
        if (head.empty()) {
            head = f;
            continue;
        }
        auto at = [&](const char* name) {
            return f[static_cast<size_t>(std::find(head.begin(), head.end(), name) -
                                         head.begin())];
        };
        if (at("status") != "tested")
            continue;
        ++rows;
        EXPECT_TRUE(has(page, "<td class=\"num\">" + at("T_affected") + ":" + at("U_affected") +
                                  "</td><td class=\"num\">" + at("T_unaffected") + ":" +
                                  at("U_unaffected") + "</td>"))
            << l;
    }
    EXPECT_GT(rows, 2);
}
