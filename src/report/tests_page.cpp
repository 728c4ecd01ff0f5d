/*
 * Writes the parts of the page that show a tests table: its facts, the quantile-quantile plots,
 * the region plot and the ranked table of regions. Each section function takes the same TestsView
 * and returns finished HTML, so none depends on another having run. The view's table must be set,
 * as it is dereferenced unchecked; its variants and counts may be null, and what needs them is
 * then left out.
 */
#include "report/tests_page.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "report/html_escape.h"
#include "report/genome_layout.h"
#include "report/qq_plot.h"
#include "report/region_plot.h"
#include "report/svg_axes.h"

namespace {

// NaN stands for a p-value that is not defined; 0.00012 is shown as 1.200e-04.
std::string p_text(double p)
{
    return std::isnan(p) ? std::string("NA") : svg_format("%.3e", p);
}

// Neither argument is escaped here, so text from a file must go through escape_html before it is
// passed as value_html.
std::string fact(const std::string& term, const std::string& value_html)
{
    return "<dt>" + term + "</dt><dd>" + value_html + "</dd>\n";
}

// A linear search keeps the order of first appearance, which is the order in which the plan is
// then listed.
void add_unique(std::vector<std::string>& v, const std::string& s)
{
    if (std::find(v.begin(), v.end(), s) == v.end())
        v.push_back(s);
}

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (size_t k = 0; k < v.size(); ++k)
        s += (k ? ", " : "") + escape_html(v[k]);
    return s;
}

// Gives chromosome, first and last position. The end is dropped when the last variant is not in
// the table or lies on another chromosome, and the whole text is empty without a table or without
// the first variant.
std::string location(const VariantTable* vt, const OmnibusRow& r)
{
    if (!vt || !has_variant(*vt, r.first))
        return std::string();
    // Variant numbers count from 1 and the arrays from 0. b may be out of range until has_variant
    // has accepted r.last, so it must not be used as an index before that test.
    const size_t a = static_cast<size_t>(r.first - 1);
    const size_t b = static_cast<size_t>(r.last - 1);
    std::string s = escape_html(vt->chroms[static_cast<size_t>(vt->chrom[a])]) +
                    svg_format(":%lld", vt->pos[a]);
    if (has_variant(*vt, r.last) && vt->chrom[b] == vt->chrom[a])
        s += svg_format("\xE2\x80\x93%lld", vt->pos[b]);
    return s;
}

} // namespace

size_t tested_regions(const TestsTable& t)
{
    size_t n = 0;
    // tested adds 1 or 0 per region.
    for (const OmnibusRow& r : t.regions)
        n += r.tested;
    return n;
}

std::string tests_facts(const TestsView& v)
{
    const TestsTable& t = *v.table;
    const size_t tested = tested_regions(t);
    // The path is joined to the text outside svg_format, so a percent sign in it is never read as
    // a conversion.
    std::string s = fact("Tests file", "<code>" + escape_html(v.path) +
                                           svg_format("</code>: %zu regions, %zu of them with "
                                                      "no test tested",
                                                      t.regions.size(), t.regions.size() - tested));
    // The plan as the first region lists it: test names by mask and bin, and
    // the statistics; listed whole when it is not their every combination.
    std::vector<std::string> tests, stats;
    for (const std::string& n : t.test_names) {
        // The statistic is the word after the last space and the mask and bin are what precedes
        // it. A name without a space lands whole in both lists, since npos + 1 wraps to 0.
        const size_t sp = n.rfind(' ');
        add_unique(tests, n.substr(0, sp));
        add_unique(stats, n.substr(sp + 1));
    }
    std::string plan = svg_format("%zu: ", t.test_names.size());
    // With distinct names, the counts multiply out just when every pair occurs with every
    // statistic: 12 pairs and 3 statistics need 36 names. With 35 the short form would claim a
    // test that is not there, so the names are listed one by one.
    if (tests.size() * stats.size() == t.test_names.size())
        plan += svg_format("%zu mask and frequency bin pairs (", tests.size()) + joined(tests) +
                svg_format(") &times; %zu statistic%s (", stats.size(),
                           stats.size() == 1 ? "" : "s") +
                joined(stats) + ")";
    else
        plan += joined(t.test_names);
    s += fact("Tests per region", plan);
    s += fact("Test lines",
              svg_format("%zu tested, %zu tested:degenerate (a statistic that cannot change "
                         "under sign flips: no p-value, left out of the omnibus), %zu skipped "
                         "(fewer selected variants than MIN_VARIANTS)",
                         t.lines_tested, t.lines_degenerate, t.lines_skipped));
    return s;
}

// Draws both omnibus p-values with the same code, one panel each, side by side. Without a tested
// region it returns early with a sentence in place of the plots.
std::string omnibus_qq_section(const TestsView& v)
{
    const TestsTable& t = *v.table;
    std::string s = "<section id=\"omnibus-qq\"><h2>Omnibus p-values per region: "
                    "quantile-quantile plots</h2>\n";
    if (tested_regions(t) == 0) {
        s += "<p class=\"empty\">No region had a test tested: the tests file has no omnibus "
             "p-value.</p></section>\n";
        return s;
    }
    struct Panel {
        const char* title;
        // A pointer to member, so that one loop can read p_acat for the first panel and p_minp for
        // the second.
        double OmnibusRow::*p;
        const char* css;
        double lambda;
    };
    const Panel panels[] = {
        {"p_acat: Cauchy combination of every test's p", &OmnibusRow::p_acat, "ps",
         v.lambda_acat},
        {"p_minp: smallest p of the vc and burden tests, calibrated on the resamples",
         &OmnibusRow::p_minp, "pk", v.lambda_minp}};
    s += "<div class=\"grid2\">\n";
    for (const Panel& pn : panels) {
        QqInput in;
        for (const OmnibusRow& r : t.regions) {
            // The check stands before both pushes because p and names must stay parallel: entry i
            // of one belongs to entry i of the other.
            if (!r.tested)
                continue;
            in.p.push_back(r.*pn.p);
            in.names.push_back(r.name);
        }
        in.css_class = pn.css;
        in.lambda = pn.lambda;
        s += std::string("<div><h3>") + pn.title + "</h3>\n";
        const std::string svg = svg_qq_plot(in);
        // An empty plot string is replaced by a sentence, so the panel keeps its place in the
        // grid.
        s += svg.empty() ? "<p class=\"empty\">No region has this p-value defined.</p>\n" : svg;
        s += "</div>\n";
    }
    s += "</div>\n<p class=\"explain\">One point per region with at least one test tested. "
         "p_acat combines the p_test of all the region's tested tests (skato included) with "
         "equal weights; p_minp is the share of resamples whose smallest p over the vc and "
         "burden tests is at most the observed smallest, counting the observed one, so it is "
         "never below 1 / (resamples + 1). The Cauchy combination is calibrated in "
         "its tail; with dependent tests its middle p-values run large, so \xCE\xBB of p_acat "
         "is below 1 even without signal (about 0.8 on a null study of 36 tests per region). "
         "The shaded band holds the i-th smallest of n "
         "uniform p-values with 95 % probability, point by point; \xCE\xBB is the median of "
         "the chi-square(1) quantiles of the p-values over 0.455, NA left out.</p>"
         "</section>\n";
    return s;
}

// Recasts the omnibus rows as result rows so that the genome layout and region plot of a single
// run can draw them. Returns an empty string when there is no variant table, no region, or no
// layout.
std::string omnibus_region_section(const TestsView& v)
{
    if (!v.variants || v.table->regions.empty())
        return std::string();
    // Each region's p_acat, drawn as the single run's page draws its p-values.
    std::vector<ResultRow> rows;
    rows.reserve(v.table->regions.size());
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (const OmnibusRow& o : v.table->regions) {
        ResultRow r;
        r.name = o.name;
        r.first = o.first;
        r.last = o.last;
        // The other p-values are set to NaN so that p_analytic alone carries a value, the region's
        // p_acat. An untested region keeps its row with NaN there too, which keeps rows in step
        // with the table's regions.
        r.p_scaled = r.p_kurtosis = r.p_empirical = none;
        r.p_analytic = o.tested ? o.p_acat : none;
        rows.push_back(std::move(r));
    }
    GenomeLayout layout;
    Error err;
    // A failed layout drops just this section: err stays local and the caller is not told.
    if (!lay_out_genome(rows, *v.variants, v.path, layout, err, false))
        return std::string();
    std::string s = "<section id=\"omnibus-regions\"><h2>Regions: \xE2\x88\x92log<sub>10</sub> "
                    "p_acat</h2>\n";
    // Passes the number of tested regions, not rows.size(), in keeping with the Bonferroni
    // threshold explained below: with 1000 regions of which 800 are tested, that is 0.05 / 800.
    s += svg_region_plot(rows, &layout, tested_regions(*v.table), "p_acat");
    s += "<p class=\"explain\">Each region at the middle of the positions of its first and last "
         "variant, by its omnibus p_acat; chromosomes in the order of the variant table. The "
         "dashed line is the Bonferroni threshold 0.05 / number of regions with a tested "
         "test.</p></section>\n";
    return s;
}

std::string top_omnibus_section(const TestsView& v)
{
    const TestsTable& t = *v.table;
    if (t.regions.empty())
        return std::string();
    // Holds indexes into t.regions, best first, and the heading prints its size, so the number
    // announced is the number of rows that follow.
    const std::vector<size_t> ranked = rank_by_acat(t, top_omnibus_regions);
    std::string s = svg_format("<section id=\"top-omnibus\"><h2>The %zu smallest omnibus "
                               "p-values, and the test that drove each</h2>\n",
                               ranked.size());
    s += "<div class=\"scroll\"><table><thead><tr><th class=\"num\">#</th><th>region</th>"
         "<th class=\"num\">first</th><th class=\"num\">last</th>";
    // The same condition guards the location cell of each row below; the two must change together,
    // or the later columns would shift against their headings.
    if (v.variants)
        s += "<th>location</th>";
    s += "<th class=\"num\">tests tested</th><th class=\"num\">p_acat</th>"
         "<th class=\"num\">p_minp</th><th>driving test</th><th>statistic</th>"
         "<th class=\"num\">variants</th><th class=\"num\">its p_test</th>";
    // Stands in for absent counts so that the header and cell helpers can be called without a null
    // check. It must live as long as counts, which may refer to it.
    const CountsData none;
    const CountsData& counts = v.counts ? *v.counts : none;
    s += counts_header_cells(counts) + "</tr></thead>\n<tbody>\n";
    for (size_t k = 0; k < ranked.size(); ++k) {
        const OmnibusRow& r = t.regions[ranked[k]];
        s += svg_format("<tr><td class=\"num\">%zu</td><td class=\"name\">", k + 1) +
             region_name_cell(counts, r.name, escape_html(r.name)) +
             svg_format("</td><td class=\"num\">%d</td><td class=\"num\">%d</td>", r.first,
                        r.last);
        if (v.variants)
            s += "<td>" + location(v.variants, r) + "</td>";
        s += svg_format("<td class=\"num\">%zu of %zu</td>", r.n_tested, r.n_tests) +
             "<td class=\"num best\">" + p_text(r.p_acat) + "</td><td class=\"num\">" +
             p_text(r.p_minp) + "</td>";
        // A region without a driving test still fills the four columns of test, statistic,
        // variants and p_test, so the count cells after them stay under their headings.
        if (r.best_test.empty())
            s += "<td class=\"empty\">none with a p_test</td><td></td><td class=\"num\"></td>"
                 "<td class=\"num\">NA</td>";
        else
            s += "<td class=\"name\">" + escape_html(r.best_test) + "</td><td>" +
                 escape_html(r.best_statistic) +
                 svg_format("</td><td class=\"num\">%lld</td><td class=\"num\">",
                            r.best_n_selected) +
                 p_text(r.best_p) + "</td>";
        s += counts_cells(counts, r.best_test, r.best_statistic) + "</tr>\n";
    }
    // The last two sentences of the explanation depend on has_counts and has_variants, so the text
    // does not describe what the table lacks. The std::string around each conditional gives + a
    // string to join, as two plain literals cannot be added.
    s += "</tbody></table></div>\n<p class=\"explain\">Ordered by p_acat, shown in bold; regions "
         "without one come last, ties in file order. The driving test is the region's tested "
         "test (REGION.MASK.BIN and statistic) with the smallest p_test, the first in file "
         "order on a tie; its variants are those it selected. Its p_test is that one test's "
         "p-value, not corrected for the region's other tests: the omnibus p-values are the "
         "region's. p_test is, in this order, p_exact where the test's sign patterns were "
         "enumerated, else p_resampled in an adaptive run (--adaptive), else p_analytic or "
         "the moment-matched p." +
         std::string(counts.has_counts
                         ? " T:U are the driving test's transmissions from heterozygous "
                           "parents (transmitted : not), T/U their odds ratio with its exact "
                           "interval (the affected offspring's for a binary trait), and the "
                           "direction the sign of its burden score."
                         : "") +
         std::string(counts.has_variants ? " A region's name opens its variants." : "") +
         "</p></section>\n";
    return s;
}
