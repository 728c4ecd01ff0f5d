// The page as text: names from the files are escaped, nothing is loaded
// from elsewhere, and the parts appear when their inputs are given.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/html_escape.h"
#include "report/region_rank.h"
#include "report/report_page.h"

namespace {

ResultRow row(const std::string& name, int32_t first, int32_t last, double ps, double pk,
              double pe)
{
    ResultRow r;
    r.name = name;
    r.first = first;
    r.last = last;
    r.p_scaled = ps;
    r.p_kurtosis = pk;
    r.p_empirical = pe;
    return r;
}

size_t count_of(const std::string& s, const std::string& what)
{
    size_t k = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++k;
    return k;
}

} // namespace

TEST(EscapeHtml, MarkupCharactersAndControls)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"GENE1", "GENE1"},
        {"<b>&amp;", "&lt;b&gt;&amp;amp;"},
        {"a\"b'c", "a&quot;b&#39;c"},
        {"tab\there", "tab\xEF\xBF\xBDhere"},
        {"\x7f", "\xEF\xBF\xBD"},
        {"\xCE\xBB-utf8", "\xCE\xBB-utf8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape_html(c.in), c.out) << c.in;
}

TEST(RankRegions, SmallerPFirstUndefinedLastTiesInFileOrder)
{
    const double na = std::nan("");
    const std::vector<ResultRow> rows = {row("a", 1, 1, 0.5, na, 1), row("b", 1, 1, na, na, 1),
                                         row("c", 1, 1, 0.9, 0.01, 1), row("d", 1, 1, 0.5, 0.6, 1),
                                         row("e", 1, 1, na, 0.2, 1)};
    // "a" has p_scaled alone: no ranking p, so it is last with "b", in file order.
    EXPECT_EQ(rank_regions(rows, 10), (std::vector<size_t>{2, 4, 3, 0, 1}));
    EXPECT_EQ(rank_regions(rows, 2), (std::vector<size_t>{2, 4}));
}

TEST(RankRegions, OneStatedPValueNeverTheSmallerOfTwo)
{
    const double na = std::nan("");
    // "scaled" has the smallest p_scaled of all but is ranked by its
    // p_kurtosis; "analytic" by its p_analytic, whatever the other two say;
    // "exact" by its p_exact, whatever p_analytic says; "only_scaled" by
    // none (p_scaled never ranks); "degenerate" by none at all.
    std::vector<ResultRow> rows = {row("scaled", 1, 1, 1e-8, 0.5, 0.5),
                                   row("kurt", 2, 2, 0.3, 0.1, 0.1),
                                   row("only_scaled", 3, 3, 0.2, na, 0.2),
                                   row("analytic", 4, 4, 0.9, 0.9, 0.9),
                                   row("none", 5, 5, na, na, 1),
                                   row("exact", 6, 6, 0.9, 0.9, 0.9),
                                   row("degenerate", 7, 7, 0.01, 0.01, 0.01)};
    rows[3].p_analytic = 0.05;
    rows[5].p_analytic = 1e-9;
    rows[5].p_exact = 0.25;
    rows[6].p_exact = 0.001;
    rows[6].degenerate = true;
    const struct {
        size_t row;
        double p;
        const char* name;
    } want[] = {{0, 0.5, "p_kurtosis"}, {1, 0.1, "p_kurtosis"}, {3, 0.05, "p_analytic"},
                {5, 0.25, "p_exact"}};
    for (const auto& w : want) {
        EXPECT_EQ(ranking_p(rows[w.row]).p, w.p) << rows[w.row].name;
        EXPECT_STREQ(ranking_p(rows[w.row]).name, w.name) << rows[w.row].name;
    }
    for (size_t k : {2, 4, 6})
        EXPECT_TRUE(std::isnan(ranking_p(rows[k]).p)) << rows[k].name;
    EXPECT_EQ(rank_regions(rows, 10), (std::vector<size_t>{3, 1, 5, 0, 2, 4, 6}));
    // An adaptive run's p_resampled comes after p_exact and before p_analytic.
    ResultRow resampled = rows[5];
    resampled.p_resampled = 0.003;
    EXPECT_STREQ(ranking_p(resampled).name, "p_exact");
    resampled.p_exact = na;
    EXPECT_EQ(ranking_p(resampled).p, 0.003);
    EXPECT_STREQ(ranking_p(resampled).name, "p_resampled");

    // The card and the top table say the same, and which p-value it is.
    ReportData d;
    d.cfg.result_path = "r.txt";
    d.rows = rows;
    for (ResultRow& r : d.rows)
        r.scaled_stat = 1;
    d.rows[3].p_analytic = na;   // a result file without the run's table
    const std::string page = render_report_page(d);
    EXPECT_NE(page.find("Smallest p</div><div class=\"value\">1.000e-01</div><div "
                        "class=\"sub\">p_kurtosis of kurt"),
              std::string::npos);
    EXPECT_EQ(page.find("1.000e-08</div><div class=\"sub\">"), std::string::npos);
    // The region plot draws each region once, by its ranking p-value.
    EXPECT_NE(page.find("scaled (1\xE2\x80\x93" "1): p = 5.000e-01"), std::string::npos);
}

TEST(ReportPage, EscapesNamesAndLoadsNothing)
{
    ReportData d;
    d.cfg.result_path = "res<1>_0.050000_0.050000_0.txt";
    const std::string hostile = "<script>alert(\"x\")</script>&";
    d.rows = {row(hostile, 1, 2, 1e-6, std::nan(""), 1e-3), row("G2", 3, 4, 0.3, std::nan(""), 0.3)};
    d.lambda_scaled = 1.234;
    d.lambda_kurtosis = std::nan("");
    const std::string page = render_report_page(d);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("res<1>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;"),
              std::string::npos);
    // Self-contained: no reference to anything outside the page (the SVG
    // namespace is a name, not a load).
    for (const char* ref : {"src=", "href=", "url(", "@import", "<link", "<iframe", "<img"})
        EXPECT_EQ(page.find(ref), std::string::npos) << ref;
    EXPECT_EQ(count_of(page, "http"), count_of(page, "xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_NE(page.find("\xCE\xBB = 1.234"), std::string::npos);
    EXPECT_NE(page.find("not defined"), std::string::npos);   // lambda of p_kurtosis
    EXPECT_NE(page.find("No region has this p-value defined."), std::string::npos);
    EXPECT_EQ(page.find("id=\"mendel\""), std::string::npos);   // not asked for
}

TEST(ReportPage, UndefinedStatisticsAreCountedApartAndLeftOutOfBonferroni)
{
    ReportData d;
    d.cfg.result_path = "r.txt";
    for (int k = 0; k < 5; ++k) {
        std::string name = "G";
        name += std::to_string(k);
        d.rows.push_back(row(name, k + 1, k + 1, 0.1 * (k + 1), 0.1 * (k + 1), 0.5));
        d.rows.back().scaled_stat = 1;
    }
    // Two regions whose resampled statistics did not vary.
    for (int k : {1, 3}) {
        d.rows[static_cast<size_t>(k)].scaled_stat = std::nan("");
        d.rows[static_cast<size_t>(k)].p_scaled = std::nan("");
        d.rows[static_cast<size_t>(k)].p_kurtosis = std::nan("");
    }
    d.lambda_scaled = d.lambda_kurtosis = 1;
    const std::string page = render_report_page(d);
    EXPECT_NE(page.find("<div class=\"label\">Regions tested</div><div class=\"value\">3</div>"
                        "<div class=\"sub\">and 2 with an undefined statistic</div>"),
              std::string::npos);
    EXPECT_NE(page.find("Bonferroni 0.05 / 3<"), std::string::npos);
    EXPECT_NE(page.find("genomic inflation, 3 p-values"), std::string::npos);
    EXPECT_NE(page.find("<dt>Statistic undefined</dt><dd>in 2 regions, left out of the inflation"),
              std::string::npos);
    EXPECT_NE(page.find("p_scaled undefined (NA) in 0, p_kurtosis in 0"), std::string::npos);
}

TEST(ReportPage, EmptyChromosomeBandsSayTheyAreEmpty)
{
    ReportData d;
    d.cfg.result_path = "r.txt";
    d.rows = {row("G1", 1, 2, 0.01, 0.02, 0.01), row("G2", 5, 6, 0.2, 0.3, 0.2)};
    d.lambda_scaled = d.lambda_kurtosis = 1;
    d.has_positions = true;
    d.positions_source = "test";
    d.layout.chroms = {{"chr1", 0, 100}, {"chr2", 110, 210}, {"chr3", 220, 320}};
    d.layout.total = 320;
    d.layout.x = {50, 270};
    d.layout.chrom = {0, 2};
    const std::string page = render_report_page(d);
    EXPECT_EQ(count_of(page, ">no region</text>"), 1u);
    EXPECT_NE(page.find("One chromosome is without a point (no tested region with a p-value): "
                        "chr2."),
              std::string::npos);
}

TEST(ReportPage, EmptyResultSaysSo)
{
    ReportData d;
    d.cfg.result_path = "empty.txt";
    d.lambda_scaled = d.lambda_kurtosis = std::nan("");
    const std::string page = render_report_page(d);
    EXPECT_NE(page.find("No regions were tested: the result file is empty."), std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST(ReportPage, ThinsThePointsOfLargeInputs)
{
    // 20000 regions with uniform p-values: the page stays small, because
    // points that would fall on the same pixels are drawn once.
    ReportData d;
    d.cfg.result_path = "big.txt";
    for (int i = 0; i < 20000; ++i) {
        const double p = (i * 7919 % 20000 + 0.5) / 20000;
        std::string name = "R";   // not "R" + ...: a false -Wrestrict of GCC 12
        name += std::to_string(i);
        d.rows.push_back(row(name, i + 1, i + 1, p, p, p));
    }
    d.lambda_scaled = d.lambda_kurtosis = 1;
    const std::string page = render_report_page(d);
    EXPECT_LT(page.size(), size_t{600000});
    // 80000 points in all (two p-values, QQ and region plot), a few bytes
    // each once thinned.
    EXPECT_LT(count_of(page, "h0"), size_t{32000});
}

TEST(ReportPage, MendelSectionListsVariantsAboveTheCutoff)
{
    ReportData d;
    d.cfg.result_path = "r.txt";
    d.rows = {row("G1", 1, 2, 0.01, 0.02, 0.01)};
    d.lambda_scaled = d.lambda_kurtosis = 1;
    d.has_mendel = true;
    d.mendel = {{1, 0, 0.0}, {2, 5, 0.05}, {3, 9, 0.09}, {4, 30, 0.3}};
    d.mendel_cutoff = 0.05;
    d.mendel_cutoff_source = "given with --mendel-cutoff";
    const std::string page = render_report_page(d);
    EXPECT_NE(page.find("4 variants; 3 with at least one Mendelian error; <strong>2 above the "
                        "cut-off 0.05</strong> (given with --mendel-cutoff)"),
              std::string::npos);
    // Highest rate first; the variant at the cut-off is not listed.
    const size_t v4 = page.find("<td class=\"num\">0.300000</td>");
    const size_t v3 = page.find("<td class=\"num\">0.090000</td>");
    EXPECT_NE(v4, std::string::npos);
    EXPECT_LT(v4, v3);
    EXPECT_EQ(page.find("<td class=\"num\">0.050000</td>"), std::string::npos);
}
