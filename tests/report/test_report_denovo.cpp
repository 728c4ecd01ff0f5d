// The page's de novo and TADA sections: present for a run with
// --mutation-rates and --tada, absent without; the synonymous check, the
// flagged offspring, the genes at q <= 0.1 with their evidence split; the
// de novo files of another run refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "report/denovo_page.h"
#include "run/denovo/denovo_fixture.h"

namespace {

// Runs the real programs on one small study, then calls the page's own functions on hand-made
// data. One study feeds two runs, with and without the de novo and TADA options, and both pages
// are searched for section markup. The plain run's folder then receives the other run's tada.tsv,
// a step that has to come after its own page is made, since the report refuses the folder from
// then on.
bool has(const std::string& page, const std::string& s)
{
    return page.find(s) != std::string::npos;
}

} // namespace

TEST(ReportDenovo, SectionsOfARunWithDeNovoCallsAndTada)
{
    ScratchDir d;
    ASSERT_EQ(prepare_denovo_study(d).status, 0);
    // G1's LoF rate small enough that its two calls make it a TADA gene.
    d.file("rates.tsv", "gene\tlof\tmis\tsyn\nG1\t1e-5\t0.01\t0.02\nG2\t0.04\t0.03\t0.01\n");
    d.file("hyper.csv", "class,mu.frac,gamma.mean.dn,beta.dn,gamma.mean.CC,beta.CC,rho1,nu1,rho0,nu0\n"
                        "lof,0.074,20,1,2.3,4.0,0.1,200,0.1,200\nmis,0.32,4.7,1,1.00,1000,0.5,100,0.5,100\n");
    const std::vector<std::string> base = {"--study", "st", "--n-perm", "20", "--min-variants", "1"};
    // Both runs copy the same base options, so a section found on one page and not on the other
    // comes from the two added options.
    std::vector<std::string> with = base, without = base;
    with.insert(with.end(), {"--out", "dn", "--mutation-rates", "rates.tsv", "--tada", "hyper.csv"});
    without.insert(without.end(), {"--out", "plain"});
    ASSERT_EQ(run_orvane(d, with).status, 0);
    ASSERT_EQ(run_orvane(d, without).status, 0);
    // Each page goes into its own run's folder; under the default name the second page would
    // overwrite the first.
    for (const char* out : {"dn", "plain"}) {
        const ProgramResult r =
            run_program(ORVANE_REPORT_BIN, {out, "--out", std::string(out) + "/page.html"}, d.path);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string page = read_file(d.path + "/dn/page.html");
    EXPECT_TRUE(has(page, "<section id=\"denovo\"><h2>De novo calls</h2>"));
    EXPECT_TRUE(has(page, "8 offspring, median 1 calls"));
    EXPECT_TRUE(has(page, "No offspring is flagged."));
    EXPECT_TRUE(has(page, "Synonymous check (syn, affected offspring): the ratio's 99 % interval holds 1"));
    EXPECT_TRUE(has(page, "The 6 genes with the smallest Poisson p (affected offspring)"));
    EXPECT_TRUE(has(page, "<section id=\"tada\">"));
    EXPECT_TRUE(has(page, "1 of 2 genes at q &le; 0.1."));
    EXPECT_TRUE(has(page, "<tr><td class=\"name\">G1</td>"));
    EXPECT_TRUE(has(page, "lof 2, 2:1; mis 0, 0:0"));
    const std::string plain = read_file(d.path + "/plain/page.html");
    EXPECT_FALSE(has(plain, "id=\"denovo\""));
    EXPECT_FALSE(has(plain, "id=\"tada\""));
    // A tada.tsv of another run beside this run's tests.tsv.
    write_file(d.path + "/plain/tada.tsv", read_file(d.path + "/dn/tada.tsv"));
    // The folder now holds tada.tsv from dn and tests.tsv from plain, so the report must stop with
    // status 2, name both files and leave no page.
    const ProgramResult mixed = run_program(ORVANE_REPORT_BIN, {"plain", "--out", "mixed.html"}, d.path);
    EXPECT_EQ(mixed.status, 2);
    EXPECT_TRUE(has(mixed.err, "plain/tada.tsv: from another run than plain/tests.tsv")) << mixed.err;
    EXPECT_FALSE(file_exists(d.path + "/mixed.html"));
}

TEST(ReportDenovo, FlagsOffspringFarAboveTheMedianAndReadsLargeFactors)
{
    DenovoReport d;
    d.has_denovo = true;
    // Sorted, the counts are 0, 1, 1, 1, 2, 12, so the median is 1. Only the last offspring, with
    // 12 calls, is above the limit of 5, and its name also checks that the cell is escaped.
    for (const auto& [id, calls] : std::vector<std::pair<std::string, int>>{
             {"A", 0}, {"B", 1}, {"C", 1}, {"D", 2}, {"E", 1}, {"F<x>", 12}})
        d.offspring.push_back({id, true, calls});
    const std::string s = denovo_section(d);
    EXPECT_TRUE(has(s, "6 offspring, median 1 calls; flagged: more than 5"));
    EXPECT_TRUE(has(s, "<tr><td class=\"name\">F&lt;x&gt;</td><td>affected</td><td class=\"num\">12</td></tr>"));
    EXPECT_FALSE(has(s, "No offspring is flagged."));
    double v = 0;
    // 1.5e400 is beyond the largest double, about 1.8e308, so the factor can only be held as its
    // logarithm: 400 + 0.176 = 400.176.
    ASSERT_TRUE(log10_of_factor("1.5e400", v));
    EXPECT_NEAR(v, 400 + std::log10(1.5), 1e-12);
    ASSERT_TRUE(log10_of_factor("0.001", v));
    EXPECT_NEAR(v, -3, 1e-12);
    EXPECT_FALSE(log10_of_factor("NA", v));
}
