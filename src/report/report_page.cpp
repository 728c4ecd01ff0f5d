/*
 * Builds the whole HTML report as one string, from a ReportData that has already been loaded and
 * is only read here. The helpers in the unnamed namespace each return a finished fragment, and the
 * function at the end joins them in page order. Sections whose input is absent mostly return an
 * empty string, so the caller can append them without asking first. Two modes share the layout:
 * with a result file the cards and plots come from its rows, and without one the cards come from
 * the tests file. The ranking of the regions is computed once and shared by the cards and the
 * table of smallest p-values, so both name the same top region. Names, paths and statuses are
 * escaped where they are put into the markup.
 */
#include "base/version/version.h"
#include "report/report_page.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text/count_words.h"
#include "report/html_escape.h"
#include "report/mendel_plot.h"
#include "report/trio_check_plot.h"
#include "report/qq_plot.h"
#include "report/region_plot.h"
#include "report/region_rank.h"
#include "report/svg_axes.h"
#include "report/tests_page.h"

namespace {

// The style sheet is embedded in the page, so the report needs no separate CSS file. Its class
// names are a contract with the markup: the classes ps and pk are handed to the plots in
// qq_section, and the card classes are combined in cards and tests_cards. Renaming a class here
// without its users silently drops the styling. Colours are set once as variables in :root.
const char* const page_style = R"css(
:root { --ink:#1a202c; --muted:#5a6473; --line:#e2e8f0; --card:#fff; --bg:#f4f6f9;
        --scaled:#2b6cb0; --scaled2:#7fb2e5; --kurt:#d9622b; --kurt2:#f2ad7e;
        --analytic:#2f855a; --analytic2:#8fd1a8; --bad:#c53030; }
* { box-sizing: border-box; }
body { margin:0; background:var(--bg); color:var(--ink);
       font:15px/1.5 "DejaVu Sans","Liberation Sans",Arial,Helvetica,sans-serif; }
main { max-width:1180px; margin:0 auto; padding:28px 24px 48px; }
header h1 { font-size:26px; margin:0 0 4px; letter-spacing:-0.01em; }
header p { margin:0; color:var(--muted); word-break:break-all; }
h2 { font-size:19px; margin:0 0 12px; }
h3 { font-size:15px; margin:0 0 6px; color:var(--muted); font-weight:600; }
section { background:var(--card); border:1px solid var(--line); border-radius:10px;
          padding:18px 20px; margin-top:18px; }
.cards { display:grid; grid-template-columns:repeat(4,1fr); gap:14px; margin-top:18px; }
.card { background:var(--card); border:1px solid var(--line); border-radius:10px; padding:14px 16px; }
.card .label { color:var(--muted); font-size:13px; }
.card .value { font-size:28px; font-weight:700; line-height:1.25; }
.card .sub { color:var(--muted); font-size:13px; overflow-wrap:break-word; }
.card.lambda .value { color:var(--scaled); }
.card.lambda.k .value { color:var(--kurt); }
.grid2 { display:grid; grid-template-columns:1fr 1fr; gap:18px; }
svg { width:100%; height:auto; display:block; }
svg text { font-family:inherit; }
.note, .legendlabel { font-size:12px; fill:var(--muted); }
.ticklabel { font-size:12px; fill:#4a5568; }
.axislabel { font-size:13px; fill:var(--ink); }
.axis { fill:none; stroke:#4a5568; stroke-width:1.2; }
.tick { stroke:#4a5568; }
.grid { stroke:#edf0f4; }
.band { fill:#dfe5ee; stroke:none; }
.diagonal { stroke:#718096; stroke-width:1.2; stroke-dasharray:5 4; }
.threshold { stroke:var(--bad); stroke-width:1.2; stroke-dasharray:6 4; }
.chromband { fill:#f3f5f8; }
.dots { fill:none; stroke-linecap:round; stroke-width:5.5; stroke-opacity:0.85; }
.dots.ps { stroke:var(--scaled); } .dots.ps.alt { stroke:var(--scaled2); }
.dots.pk { stroke:var(--kurt); } .dots.pk.alt { stroke:var(--kurt2); }
.dots.pa { stroke:var(--analytic); } .dots.pa.alt { stroke:var(--analytic2); }
.clip { stroke:none; } .clip.ps { fill:var(--scaled); } .clip.pk { fill:var(--kurt); }
.clip.pa { fill:var(--analytic); }
circle.ps { fill:var(--scaled); } circle.pk { fill:var(--kurt); }
circle.pa { fill:var(--analytic); }
.hit { fill:transparent; stroke:none; }
.hit:hover { stroke:var(--ink); stroke-width:1.5; }
.lambda { font-size:18px; font-weight:700; fill:var(--ink); }
.bar { fill:#8aa4c8; } .bar.above { fill:var(--bad); }
rect.bar { stroke:none; }
table { border-collapse:collapse; width:100%; font-size:14px; }
th, td { padding:6px 10px; border-bottom:1px solid var(--line); text-align:left; }
th { color:var(--muted); font-weight:600; font-size:13px; background:#f8fafc; }
td.num, th.num { text-align:right; font-variant-numeric:tabular-nums; white-space:nowrap; }
td.name { white-space:nowrap; font-weight:600; }
td.best { font-weight:700; }
tbody tr:nth-child(even) td { background:#fafbfc; }
.scroll { max-height:360px; overflow:auto; border:1px solid var(--line); border-radius:6px; }
.scroll th { position:sticky; top:0; }
dl.facts { display:grid; grid-template-columns:max-content 1fr; gap:6px 18px; margin:0; }
dl.facts dt { color:var(--muted); }
dl.facts dd { margin:0; word-break:break-all; }
p.explain { color:var(--muted); font-size:13px; margin:10px 0 0; }
.empty { color:var(--muted); font-style:italic; }
footer { color:var(--muted); font-size:12px; margin-top:18px; text-align:center; }
@media (max-width:900px) { .cards { grid-template-columns:1fr 1fr; } .grid2 { grid-template-columns:1fr; } }
)css";

// Both symbols are UTF-8 bytes, which display correctly because the page head declares charset
// utf-8. They are plain char pointers, so one of the operands must be a std::string before they
// can be joined to a literal with +.
const char* const minus = "\xE2\x88\x92";
const char* const lambda_sign = "\xCE\xBB";

// Prints a p-value with four significant digits, so 0.00012345 appears in the form 1.234e-04 or
// 1.235e-04 by rounding. NaN stands for an undefined p-value throughout the report and becomes NA,
// while a p-value of 0 is kept as 0.000e+00.
std::string p_text(double p)
{
    return std::isnan(p) ? std::string("NA") : svg_format("%.3e", p);
}

// An inflation factor that is NaN or infinite is worded as not defined, so a card never shows nan
// or inf as its value.
std::string lambda_text(double l)
{
    return std::isfinite(l) ? svg_format("%.3f", l) : std::string("not defined");
}

// Builds one card of the top row. The texts go in as they are, so a caller must escape anything
// that comes from a file, as cards does for the region name. css is added after the class card and
// may be empty or hold several classes, as "lambda k" does.
std::string card(const char* css, const std::string& label, const std::string& value,
                 const std::string& sub)
{
    return std::string("<div class=\"card ") + css + "\"><div class=\"label\">" + label +
           "</div><div class=\"value\">" + value + "</div><div class=\"sub\">" + sub +
           "</div></div>\n";
}

// One term and value pair of the definition list opened in what_was_run. The value is taken as
// HTML, so that callers can pass code tags, and they must therefore escape paths themselves.
std::string fact(const std::string& term, const std::string& value_html)
{
    return "<dt>" + term + "</dt><dd>" + value_html + "</dd>\n";
}

// Defined p-values of one column among the rows whose statistic is defined.
size_t count_defined(const ReportData& d, double ResultRow::*p)
{
    // The column is chosen by a pointer to member, so one loop serves every p-value column. Each
    // row adds 0 or 1, because the condition is a bool. Leaving out rows with an undefined
    // statistic keeps the count at or below the number of tested regions, which result_facts
    // relies on when it subtracts.
    size_t k = 0;
    for (const ResultRow& r : d.rows)
        k += !statistic_undefined(r) && !std::isnan(r.*p);
    return k;
}

// The row count minus this number is what the report calls tested, and it is also the count handed
// to the region plot for the Bonferroni line.
size_t count_undefined(const std::vector<ResultRow>& rows)
{
    size_t k = 0;
    for (const ResultRow& r : rows)
        k += statistic_undefined(r);
    return k;
}

// Counts the run table's entries that were not tested. These come from the table alone, so callers
// ask for the number only when has_table is set.
size_t count_skipped(const ReportData& d)
{
    size_t k = 0;
    for (const TableEntry& e : d.table)
        k += !e.tested();
    return k;
}

// Builds the four cards of a report with a result file. ranked holds indices into d.rows with the
// best region first, and only its first element is used here.
std::string cards(const ReportData& d, const std::vector<size_t>& ranked)
{
    const size_t n = d.rows.size();
    const size_t n_undefined = count_undefined(d.rows);
    const size_t tested = n - n_undefined;
    std::string s = "<div class=\"cards\">\n";
    std::string sub = n == 0 ? std::string("the result file is empty")
                             : std::string("lines of the result file");
    // This replaces the text chosen above instead of adding to it. The wording for an empty file
    // cannot be lost that way, since an undefined statistic needs at least one row. With 10 rows,
    // 2 of them undefined, and 3 skipped table entries, the card shows 8 and "and 2 with an
    // undefined statistic; 3 skipped".
    if (n_undefined > 0)
        sub = svg_format("and %zu with an undefined statistic", n_undefined);
    if (d.has_table)
        sub += svg_format("; %zu skipped", count_skipped(d));
    s += card("", "Regions tested", svg_format("%zu", tested), sub);
    s += card("lambda", std::string(lambda_sign) + " (p_scaled)", lambda_text(d.lambda_scaled),
              svg_format("genomic inflation, %zu p-values", count_defined(d, &ResultRow::p_scaled)));
    s += card("lambda k", std::string(lambda_sign) + " (p_kurtosis)",
              lambda_text(d.lambda_kurtosis),
              svg_format("genomic inflation, %zu p-values",
                         count_defined(d, &ResultRow::p_kurtosis)));
    // The emptiness test must come first, because ranked[0] does not exist when there are no rows.
    // Regions without a ranking p-value are placed last, so a NaN in first place means that no
    // region has one to show.
    if (!ranked.empty() && !std::isnan(ranking_p(d.rows[ranked[0]]).p)) {
        const ResultRow& top = d.rows[ranked[0]];
        // The card names the p-value that was used for the ranking as well as its value, because
        // different regions can be ranked by different columns.
        const RankingP p = ranking_p(top);
        s += card("", "Smallest p", p_text(p.p),
                  std::string(p.name) + " of " + escape_html(top.name));
    } else {
        s += card("", "Smallest p", "NA", "no p-value defined");
    }
    s += "</div>\n";
    return s;
}

// Without a result file: the same cards from the tests file's omnibus lines.
std::string tests_cards(const ReportData& d)
{
    const TestsTable& t = d.tests;
    const size_t tested = tested_regions(t);
    // Counts the tested regions whose chosen omnibus p-value is defined. It is the counterpart of
    // count_defined for the tests file, where a region carries its own tested flag.
    auto defined = [&](double OmnibusRow::*p) {
        size_t k = 0;
        for (const OmnibusRow& r : t.regions)
            k += r.tested && !std::isnan(r.*p);
        return k;
    };
    std::string s = "<div class=\"cards\">\n";
    s += card("", "Regions tested", svg_format("%zu", tested),
              t.regions.empty() ? std::string("the tests file has no region")
                                : svg_format("of %zu, %zu tests each", t.regions.size(),
                                             t.test_names.size()));
    s += card("lambda", std::string(lambda_sign) + " (p_acat)", lambda_text(d.lambda_acat),
              svg_format("genomic inflation, %zu p-values", defined(&OmnibusRow::p_acat)));
    s += card("lambda k", std::string(lambda_sign) + " (p_minp)", lambda_text(d.lambda_minp),
              svg_format("genomic inflation, %zu p-values", defined(&OmnibusRow::p_minp)));
    // Only the best region is needed, so the ranking is asked for a single index. The list can
    // still be empty when the tests file has no region, hence the check before top[0].
    const std::vector<size_t> top = rank_by_acat(t, 1);
    if (!top.empty() && !std::isnan(t.regions[top[0]].p_acat)) {
        const OmnibusRow& r = t.regions[top[0]];
        s += card("", "Smallest p", p_text(r.p_acat), "p_acat of " + escape_html(r.name));
    } else {
        s += card("", "Smallest p", "NA", "no p-value defined");
    }
    s += "</div>\n";
    return s;
}

// The run's own count, from its table; never guessed from the p-values.
std::string resample_text(const ReportData& d)
{
    // Without a result file the count comes from the tests file, where a negative lower bound
    // means that no count was recorded. Equal bounds are printed as one number and different
    // bounds as a range.
    if (!has_result(d)) {
        const TestsTable& t = d.tests;
        if (t.resamples_lo < 0)
            return "not recorded in tests.tsv";
        return t.resamples_lo == t.resamples_hi
                   ? svg_format("%lld (n_resamples of tests.tsv)",
                                static_cast<long long>(t.resamples_lo))
                   : svg_format("%lld to %lld (n_resamples of tests.tsv)",
                                static_cast<long long>(t.resamples_lo),
                                static_cast<long long>(t.resamples_hi));
    }
    // The result file carries no resample count, so without the run's table the text says how to
    // supply one.
    if (!d.has_table)
        return "not recorded in the result file; give the run's table (--table) for it";
    // Minus one marks that no tested entry has been seen yet. The first tested entry then sets lo,
    // and later ones can only lower it. Tested counts of 5000, 1000 and 5000 give lo 1000 and hi
    // 5000, while skipped entries are passed over and do not affect the range.
    long long lo = -1, hi = -1;
    for (const TableEntry& e : d.table) {
        if (!e.tested())
            continue;
        lo = lo < 0 ? e.n_resamples : std::min(lo, e.n_resamples);
        hi = std::max(hi, e.n_resamples);
    }
    // lo is still negative only if no tested entry set it, so this case must be settled before the
    // two bounds are compared; otherwise -1 and -1 would be printed as a count.
    if (lo < 0)
        return "none drawn: the run's table has no tested region";
    if (lo == hi)
        return svg_format("%lld, from the run's table", lo);
    return svg_format("from %lld to %lld, from the run's table (not one run?)", lo, hi);
}

// Declared ahead because what_was_run calls it and the definition follows further down.
std::string result_facts(const ReportData& d);

// Lists the inputs and settings of the run. Optional inputs that were not given are still listed,
// with the option that supplies them, so a reader can tell a missing section from an empty one.
std::string what_was_run(const ReportData& d)
{
    std::string s = "<section id=\"run\"><h2>What was run</h2><dl class=\"facts\">\n";
    // result_facts writes its own line on resamples, so the other branch adds that line only when
    // there is no result file. Exactly one such line appears in either case.
    if (has_result(d))
        s += result_facts(d);
    else
        s += fact("Resamples per region", resample_text(d));
    if (d.has_tests) {
        // Only the table and the path are filled in, as this view is made just for tests_facts.
        // The view holds a pointer to d.tests, not a copy, so it must not outlive d.
        TestsView v;
        v.table = &d.tests;
        v.path = d.cfg.tests_path;
        s += tests_facts(v);
    }
    s += fact("Variant table",
              d.has_variants ? "<code>" + escape_html(d.cfg.variants_path) +
                                   "</code> (" +
                                   count_of(d.variants.chroms.size(), "chromosome",
                                            "chromosomes") +
                                   ")"
                             : std::string("not given (--variants)"));
    // Positions matter only for the plots of the result file. The three wordings separate
    // positions that are known, positions missing from a run table that was given, and no source
    // for them at all.
    if (has_result(d))
        s += fact("Positions", d.has_positions
                                   ? "from " + d.positions_source
                                   : std::string(d.has_table
                                                     ? "not in the run's table (run orvane with "
                                                       "--variants), nor given with --variants: "
                                                       "regions are drawn in file order"
                                                     : "not known: regions are drawn in file "
                                                       "order"));
    s += fact("Mendelian error report",
              d.has_mendel ? "<code>" + escape_html(d.cfg.mendel_path) + "</code>"
                           : std::string("not given (--mendel)"));
    s += "</dl></section>\n";
    return s;
}

// The facts of the result file (and its run table).
std::string result_facts(const ReportData& d)
{
    // The statistic and the cut-offs below are read from the name of the result file, not from its
    // contents, and the text says so. A renamed file therefore loses them, and the branch for an
    // unrecognised name explains why they are absent.
    std::string s = fact("Result file", "<code>" + escape_html(d.cfg.result_path) + "</code>");
    const NamedSettings& ns = d.result_settings;
    if (ns.found) {
        // A null pointer means that RO is neither 0 nor 1. The number itself is then printed
        // instead of a description.
        const char* stat = ns.ro == 0   ? "variance component (RO 0)"
                           : ns.ro == 1 ? "burden (RO 1)"
                                        : nullptr;
        s += fact("Statistic", stat ? std::string(stat) + ", from the file name"
                                    : svg_format("RO %lld, from the file name", ns.ro));
        s += fact("Allele frequency cut-off", svg_format("%g, from the file name", ns.maf_cutoff));
        s += fact("Mendelian error cut-off",
                  svg_format("%g, from the file name", ns.mendel_cutoff));
    } else {
        s += fact("Statistic and cut-offs",
                  "not known: the file name does not end in MAF_MENDEL_RO.txt as orvane names "
                  "its results");
    }
    s += fact("Resamples per region", resample_text(d));
    const size_t n = d.rows.size();
    const size_t n_undefined = count_undefined(d.rows);
    std::string tested = svg_format("%zu", n - n_undefined);
    // The range starts from the first row, so it can only be computed when there is one. An empty
    // file leaves the plain count of 0.
    if (n > 0) {
        int32_t lo = d.rows[0].first;
        int32_t hi = d.rows[0].last;
        for (const ResultRow& r : d.rows) {
            // Both ends of a row enter the minimum and the maximum, so the range is right even for
            // a row whose first variant number is larger than its last.
            lo = std::min({lo, r.first, r.last});
            hi = std::max({hi, r.first, r.last});
        }
        // The undefined p-values are counted among the tested regions only. With 100 rows, 4
        // undefined statistics and 90 defined p_scaled values, the text reports 96 - 90 = 6. The
        // difference cannot go below zero, because count_defined leaves out the same rows as the
        // tested count does.
        tested += svg_format(", between variants %d and %d; p_scaled undefined (NA) in %zu, "
                             "p_kurtosis in %zu",
                             lo, hi, n - n_undefined - count_defined(d, &ResultRow::p_scaled),
                             n - n_undefined - count_defined(d, &ResultRow::p_kurtosis));
    }
    s += fact("Regions tested", tested);
    // The same rows are excluded from the tested count, the p-value counts on the cards and the
    // Bonferroni count, so this text explains one rule that applies in several places.
    s += fact("Statistic undefined",
              n_undefined == 0
                  ? std::string("in no region")
                  : svg_format("in %zu region%s, left out of the inflation factors and the "
                               "Bonferroni count: the resampled statistics do not vary (as "
                               "when no trio has a non-zero residual at a selected variant, or "
                               "each variant has one such trio and the statistic is the "
                               "variance component) or there are fewer than two resamples",
                               n_undefined, n_undefined == 1 ? "" : "s"));
    if (d.has_table) {
        s += fact("Run table", "<code>" + escape_html(d.cfg.table_path) +
                                   svg_format("</code>: %zu regions, %zu of them skipped",
                                              d.table.size(), count_skipped(d)));
    } else {
        s += fact("Run table", "not given (--table): no resample count, variant counts or "
                               "skipped regions");
    }
    return s;
}

// Draws one panel for each of the two p-value columns of the result file. An empty file gets a
// section with a message instead of no section, so the reader learns why there is no plot.
std::string qq_section(const ReportData& d)
{
    std::string s = "<section id=\"qq\"><h2>Quantile-quantile plots</h2>\n";
    if (d.rows.empty()) {
        s += "<p class=\"empty\">No regions were tested: the result file is empty.</p></section>\n";
        return s;
    }
    struct Panel {
        const char* title;
        double ResultRow::*p;
        const char* css;
        double lambda;
    };
    // Each panel ties together a column, its style class and its inflation factor. The order of
    // the values must follow the members of Panel, and the inflation factor must belong to the
    // same column as the pointer.
    const Panel panels[] = {
        {"p_scaled: scaled chi-square matched to mean and variance", &ResultRow::p_scaled, "ps",
         d.lambda_scaled},
        {"p_kurtosis: chi-square matched to the excess kurtosis", &ResultRow::p_kurtosis, "pk",
         d.lambda_kurtosis}};
    s += "<div class=\"grid2\">\n";
    for (const Panel& pn : panels) {
        // The plot input is built from the rows and one column; the class and the inflation factor
        // are added afterwards, since they belong to the panel and are not read from the rows.
        QqInput in = qq_input(d.rows, pn.p);
        in.css_class = pn.css;
        in.lambda = pn.lambda;
        s += std::string("<div><h3>") + pn.title + "</h3>\n";
        const std::string svg = svg_qq_plot(in);
        // An empty SVG means that the column has no defined p-value to plot. The message takes its
        // place, and the grid keeps its two cells.
        s += svg.empty() ? "<p class=\"empty\">No region has this p-value defined.</p>\n" : svg;
        s += "</div>\n";
    }
    // This text is joined with + and not passed through svg_format, so the percent sign is written
    // once. Wrapping minus in a std::string is what makes the joins with the neighbouring literals
    // possible.
    s += "</div>\n<p class=\"explain\">Points above the diagonal are smaller p-values than "
         "uniform p-values would give. The shaded band holds the i-th smallest of n uniform "
         "p-values with 95 % probability (Beta(i, n " + std::string(minus) +
         " i + 1) quantiles, point by point). " + lambda_sign +
         " is the median of the chi-square(1) quantiles of the p-values over the median of "
         "chi-square(1), 0.455; undefined (NA) p-values are left out. A triangle at the top "
         "edge marks a p-value of 0.</p></section>\n";
    return s;
}

// Draws all regions along the genome, or in file order when positions are unknown. Unlike
// qq_section it returns nothing for an empty file, as that section already gives the message.
std::string region_section(const ReportData& d)
{
    if (d.rows.empty())
        return std::string();
    std::string s = "<section id=\"regions\"><h2>Regions: " + std::string(minus) +
                    "log<sub>10</sub> p</h2>\n";
    // A null layout stands for unknown positions. The same pointer later decides whether
    // chromosomes without a point can be listed.
    const GenomeLayout* layout = d.has_positions ? &d.layout : nullptr;
    // The last argument is the number of regions with a defined statistic, the divisor of the
    // Bonferroni threshold. With 20000 such regions the line lies at 0.05 / 20000 = 2.5e-6.
    s += svg_region_plot(d.rows, layout, d.rows.size() - count_undefined(d.rows));
    s += "<p class=\"explain\">";
    s += d.has_positions
             ? "Each region at the middle of the positions of its first and last variant; "
               "chromosomes in the order of the variant table. "
             : "Regions in the order of the result file; with --variants (or the table of a "
               "run given --variants) they are drawn by chromosome and position. ";
    s += "The dashed line is the Bonferroni threshold 0.05 / number of regions with a defined "
         "statistic. Hover over the strongest points for their names.";
    if (layout) {
        // A chromosome with no point could look like a drawing fault, so those are named below the
        // plot. This needs the layout, which knows the chromosomes; in file order there is nothing
        // to compare with.
        const std::vector<std::string> empty = empty_chromosomes(d.rows, *layout);
        if (!empty.empty()) {
            std::string names;
            // At most 30 names are written out. With 35 empty chromosomes the text gives 30 names
            // and then "and 5 more". The separator is put before every name but the first.
            for (size_t k = 0; k < empty.size() && k < 30; ++k)
                names += (k ? ", " : "") + escape_html(empty[k]);
            if (empty.size() > 30)
                names += svg_format(" and %zu more", empty.size() - 30);
            // Only fixed wording goes through svg_format. The names are appended afterwards, so a
            // percent sign in a chromosome name is not taken for a format directive.
            s += svg_format(" %s without a point (no tested region with a p-value): ",
                            empty.size() == 1 ? "One chromosome is" : "Chromosomes are") +
                 names + ".";
        }
    }
    s += "</p></section>\n";
    return s;
}

// Gives a row's place as chromosome, start and end, looked up in the variant table. The result is
// empty when positions are unknown or the first variant is not in the table, which leaves the cell
// blank.
std::string location(const ReportData& d, const ResultRow& r)
{
    if (!d.has_positions || !has_variant(d.variants, r.first))
        return std::string();
    // Variant numbers count from 1 and the arrays from 0, hence the subtraction. The index b is
    // computed before the last variant has been checked, so it may be used only after has_variant
    // has accepted r.last.
    const size_t a = static_cast<size_t>(r.first - 1);
    const size_t b = static_cast<size_t>(r.last - 1);
    const std::string& chrom = d.variants.chroms[static_cast<size_t>(d.variants.chrom[a])];
    std::string s = escape_html(chrom) + svg_format(":%lld", d.variants.pos[a]);
    // The order of the two conditions matters, since the first one guards the array access in the
    // second. If the last variant is unknown or lies on another chromosome, only the start is
    // shown. Otherwise positions 1000 and 1500 on chromosome 2 give 2:1000, an en dash and 1500.
    if (has_variant(d.variants, r.last) && d.variants.chrom[b] == d.variants.chrom[a])
        s += svg_format("\xE2\x80\x93%lld", d.variants.pos[b]);
    return s;
}

// A table entry's place, from its own columns.
std::string entry_location(const TableEntry& e)
{
    // A negative start or an empty chromosome means that the table has no place for this entry. A
    // negative end alone still leaves the start to be printed.
    if (e.chrom.empty() || e.start < 0)
        return std::string();
    std::string s = escape_html(e.chrom) + svg_format(":%lld", e.start);
    if (e.end >= 0)
        s += svg_format("\xE2\x80\x93%lld", e.end);
    return s;
}

// Lists the best regions with their p-values. Columns appear only when their input exists, and
// each optional header has a matching condition in the row loop; the two must be changed together
// or the cells shift under the wrong headings.
std::string top_table(const ReportData& d, const std::vector<size_t>& ranked)
{
    if (d.rows.empty())
        return std::string();
    // ranked may hold fewer indices than the limit when the file is short, so the smaller number
    // bounds the loop and also appears in the heading.
    const size_t shown = std::min(top_regions, ranked.size());
    std::string s = svg_format("<section id=\"top\"><h2>The %zu smallest p-values</h2>\n", shown);
    s += "<table><thead><tr><th class=\"num\">#</th><th>region</th><th class=\"num\">first</th>"
         "<th class=\"num\">last</th>";
    if (d.has_positions)
        s += "<th>location</th>";
    if (d.has_table)
        s += "<th class=\"num\">variants selected</th><th class=\"num\">informative "
             "trios</th>";
    s += "<th class=\"num\">p_scaled</th><th class=\"num\">p_kurtosis</th>"
         "<th class=\"num\">p_empirical</th>";
    if (d.has_table)
        s += "<th class=\"num\">p_analytic</th><th class=\"num\">p_exact</th>";
    // The transmission counts of the table, when it has them.
    const bool counts = d.has_table && !d.table.empty() && !d.table[0].counts.empty();
    // One entry with a third count other than NA is enough to treat the trait as binary. The flag
    // is settled over the whole table before any row is written, because the header and all the
    // cells must be given the same value to have the same columns. Without a table the loop does
    // nothing.
    bool binary = false;
    for (const TableEntry& e : d.table)
        binary = binary || (e.counts.size() > 2 && e.counts[2] != "NA");
    if (counts)
        s += table_counts_header(binary);
    s += "</tr></thead>\n<tbody>\n";
    for (size_t k = 0; k < shown; ++k) {
        const ResultRow& r = d.rows[ranked[k]];
        // The p-value the region is ranked by, in bold.
        const std::string by = ranking_p(r).name;
        // The name is held as a std::string, so this comparison and those below compare the text
        // and not addresses. At most one cell of a row can match and be set in bold.
        const bool kurt_best = by == "p_kurtosis";
        s += svg_format("<tr><td class=\"num\">%zu</td><td class=\"name\">", k + 1) +
             escape_html(r.name) +
             svg_format("</td><td class=\"num\">%d</td><td class=\"num\">%d</td>", r.first,
                        r.last);
        if (d.has_positions)
            s += "<td>" + location(d, r) + "</td>";
        if (d.has_table) {
            // entry_of translates a row's index in the result file to the index of its entry in
            // the run table. The two orders need not agree, so ranked[k] must not be used on
            // d.table directly. The mapping is read only when has_table is set.
            const TableEntry& e = d.table[d.entry_of[ranked[k]]];
            // A negative count of informative trios means that it is not known and is shown as NA,
            // which keeps it apart from a true count of 0.
            s += svg_format("<td class=\"num\">%lld of %lld</td><td class=\"num\">", e.n_selected,
                            e.n_variants) +
                 (e.n_informative < 0 ? std::string("NA") : svg_format("%lld", e.n_informative)) +
                 "</td>";
        }
        s += std::string("<td class=\"num\">") + p_text(r.p_scaled) + "</td><td class=\"num" + (kurt_best ? " best" : "") + "\">" +
             p_text(r.p_kurtosis) + "</td><td class=\"num\">" + p_text(r.p_empirical) + "</td>";
        if (d.has_table)
            s += std::string("<td class=\"num") + (by == "p_analytic" ? " best" : "") + "\">" +
                 p_text(r.p_analytic) + "</td><td class=\"num" + (by == "p_exact" ? " best" : "") +
                 "\">" + p_text(r.p_exact) + "</td>";
        // counts implies has_table, so entry_of can be used here as well. The cells come last in
        // the row, just as table_counts_header was added last to the header.
        if (counts)
            s += table_counts_cells(d.table[d.entry_of[ranked[k]]].counts, binary);
        s += "</tr>\n";
    }
    s += "</tbody></table>\n<p class=\"explain\">" +
         std::string(counts ? "T:U are the region's transmissions from heterozygous parents "
                              "(transmitted : not), T/U their odds ratio with its exact "
                              "interval (the affected offspring's for a binary trait), the "
                              "direction the sign of its burden score. "
                            : "") +
         "Ordered by one p-value per region, shown "
         "in bold, by this rule in order: p_exact where the run's table gives it (the "
         "sign-flip p-value itself, from every sign pattern of at most --exact-max "
         "informative trios), else p_resampled of an adaptive run (resampled until enough "
         "resamples reached the observed statistic), else p_analytic, else p_kurtosis; never "
         "p_scaled, which runs "
         "high in the tail. Regions with none of them, and tested:degenerate ones (their "
         "statistic cannot change under flips), come last. "
         "p_empirical is the share of resamples at least as large as the observed statistic, "
         "counting the observed one.</p></section>\n";
    return s;
}

// The regions of the table that gave no p-value: skipped ones and tested
// ones whose statistic is undefined.
std::string skipped_section(const ReportData& d)
{
    // Which regions gave no result can be told only from the run table, so without it the section
    // is left out.
    if (!d.has_table)
        return std::string();
    std::vector<size_t> listed;
    // A vector of pairs keeps the statuses in the order of the file, which a map sorted by key
    // would not. Every listed region is searched for in it, which stays cheap while there are only
    // a few different statuses.
    std::vector<std::pair<std::string, size_t>> by_status;   // in order of first appearance
    for (size_t k = 0; k < d.table.size(); ++k) {
        const TableEntry& e = d.table[k];
        std::string status = e.status;
        // Regions that were skipped or are degenerate are listed under their own status. A tested
        // region is listed only if its count of informative trios is exactly 0, and it then gets a
        // wording of its own. A negative count means unknown, so such a region is not listed.
        if (e.tested() && !e.degenerate()) {
            if (e.n_informative != 0)
                continue;
            status = "tested, no informative trio";
        }
        listed.push_back(k);
        // The first region with a status adds it with a count of 1, and later ones raise that
        // count. The counts therefore add up to the size of listed, the total printed in front of
        // them.
        auto it = std::find_if(by_status.begin(), by_status.end(),
                               [&](const auto& p) { return p.first == status; });
        if (it == by_status.end())
            by_status.push_back({status, 1});
        else
            ++it->second;
    }
    std::string s = "<section id=\"skipped\"><h2>Regions without a result</h2>\n";
    // The section is kept even when nothing is listed, so the reader sees that the table was
    // checked and had no such region.
    if (listed.empty()) {
        s += svg_format("<p>Every one of the %zu regions of the run's table was tested with at "
                        "least one informative trio.</p></section>\n",
                        d.table.size());
        return s;
    }
    s += svg_format("<p>%zu of the %zu regions of the run's table: ", listed.size(),
                    d.table.size());
    for (size_t k = 0; k < by_status.size(); ++k)
        s += (k ? ", " : "") + svg_format("%zu ", by_status[k].second) + "<code>" +
             escape_html(by_status[k].first) + "</code>";
    s += ".</p>\n";
    // The summary above covers all listed regions, while the table shows only the first ones up to
    // the limit. The extra heading appears only when some were cut off.
    const size_t shown = std::min(listed_skipped_regions, listed.size());
    if (shown < listed.size())
        s += svg_format("<h3>The first %zu in file order</h3>\n", shown);
    s += "<div class=\"scroll\"><table><thead><tr><th>region</th><th class=\"num\">first</th>"
         "<th class=\"num\">last</th><th>location</th><th class=\"num\">variants</th>"
         "<th class=\"num\">selected</th><th>status</th></tr></thead>\n<tbody>\n";
    // The status is worked out again here, because listed keeps only indices. A tested entry that
    // is not degenerate can have got into the list only with no informative trio, so the count
    // itself need not be checked again.
    for (size_t k = 0; k < shown; ++k) {
        const TableEntry& e = d.table[listed[k]];
        s += "<tr><td class=\"name\">" + escape_html(e.name) +
             svg_format("</td><td class=\"num\">%d</td><td class=\"num\">%d</td><td>", e.first,
                        e.last) +
             entry_location(e) +
             svg_format("</td><td class=\"num\">%lld</td><td class=\"num\">%lld</td><td>",
                        e.n_variants, e.n_selected) +
             escape_html(e.tested() && !e.degenerate() ? std::string("tested, no informative trio")
                                                        : e.status) +
             "</td></tr>\n";
    }
    s += "</tbody></table></div>\n<p class=\"explain\">skipped:few_selected: fewer selected "
         "variants than the run's MIN_VARIANTS; skipped:no_variants: the region's last variant "
         "comes before its first. A tested region without an informative trio has no trio "
         "with a non-zero transmission residual at a selected variant, so its statistic does "
         "not vary under sign flips.</p></section>\n";
    return s;
}

// Summarises the Mendelian error report and lists the variants above the cut-off, which is the
// limit that decides what the text calls not selected.
std::string mendel_section(const ReportData& d)
{
    if (!d.has_mendel)
        return std::string();
    const double cut = d.mendel_cutoff;
    std::vector<size_t> above;
    size_t with_errors = 0;
    for (size_t k = 0; k < d.mendel.size(); ++k) {
        with_errors += d.mendel[k].errors > 0 ? 1 : 0;
        // The comparison is strict, so a variant whose rate equals the cut-off is not above it:
        // with a cut-off of 0.05, a rate of 0.05 stays out and 0.050001 is listed.
        if (d.mendel[k].rate > cut)
            above.push_back(k);
    }
    // Highest rates come first, and the stable sort keeps variants with equal rates in the order
    // of the report. Sorting indices leaves d.mendel itself untouched.
    std::stable_sort(above.begin(), above.end(),
                     [&](size_t a, size_t b) { return d.mendel[a].rate > d.mendel[b].rate; });
    std::string s = "<section id=\"mendel\"><h2>Mendelian errors</h2>\n";
    s += svg_format("<p>%zu variants; %zu with at least one Mendelian error; <strong>%zu above "
                    "the cut-off %g</strong> (",
                    d.mendel.size(), with_errors, above.size(), cut) +
         d.mendel_cutoff_source + "), which are not selected for any region test.</p>\n";
    const std::string svg = svg_mendel_histogram(d.mendel, cut);
    // The histogram is empty when the report has no variants, and the message then replaces it.
    s += svg.empty() ? "<p class=\"empty\">The report lists no variants.</p>\n" : svg;
    if (!above.empty()) {
        const size_t shown = std::min(listed_mendel_variants, above.size());
        // The inner svg_format returns a temporary string whose c_str() is passed on. The
        // temporary lives until the whole statement has ended, so the pointer is valid during the
        // outer call; storing that pointer in a variable first would leave it dangling.
        s += svg_format("<h3>Variants above the cut-off%s</h3>\n",
                        shown < above.size()
                            ? svg_format(" (the %zu highest rates of %zu)", shown, above.size())
                                  .c_str()
                            : "");
        s += "<div class=\"scroll\"><table><thead><tr><th class=\"num\">variant</th>";
        if (d.has_variants)
            s += "<th>chromosome</th><th class=\"num\">position</th><th>ID</th>";
        s += "<th class=\"num\">errors</th><th class=\"num\">rate</th></tr></thead>\n<tbody>\n";
        for (size_t k = 0; k < shown; ++k) {
            const MendelRate& m = d.mendel[above[k]];
            s += svg_format("<tr><td class=\"num\">%d</td>", m.marker);
            if (d.has_variants) {
                // A marker in the error report may have no entry in the variant table. The other
                // branch then writes three placeholder cells, as many as a known variant gets, so
                // that the error and rate columns stay in line.
                if (has_variant(d.variants, m.marker)) {
                    // Markers count from 1, so the index is one less. It is formed only after
                    // has_variant has accepted the marker.
                    const size_t q = static_cast<size_t>(m.marker - 1);
                    s += "<td>" +
                         escape_html(d.variants.chroms[static_cast<size_t>(d.variants.chrom[q])]) +
                         svg_format("</td><td class=\"num\">%lld</td><td>", d.variants.pos[q]) +
                         escape_html(d.variants.id[q]) + "</td>";
                } else {
                    s += "<td>?</td><td class=\"num\">?</td><td></td>";
                }
            }
            s += svg_format("<td class=\"num\">%lld</td><td class=\"num\">%.6f</td></tr>\n",
                            m.errors, m.rate);
        }
        s += "</tbody></table></div>\n";
    }
    s += "<p class=\"explain\">The rate is the share of trios complete at the variant whose "
         "genotypes cannot arise by Mendelian inheritance, as the report prints it (six "
         "decimals). Counts are on a logarithmic scale.</p></section>\n";
    return s;
}

// Summarises the checks of each trio and lists the trios that need a look. The totals cover all
// trios, and the table below can be shorter because of its limit.
std::string trio_section(const ReportData& d)
{
    if (!d.has_trio_checks)
        return std::string();
    // These totals are independent of each other, so one trio may count in several of them. The
    // flagged list instead holds each trio once, however many checks it fails.
    size_t father = 0, mother = 0, sex = 0, dropped = 0, above = 0;
    std::vector<size_t> flagged;
    // A negative cut-off means that none is in use. Every comparison with it therefore first tests
    // cut >= 0; without that test, each trio with a known rate would count as above the cut-off.
    const double cut = d.cfg.trio_error_cutoff;
    for (size_t k = 0; k < d.trios.size(); ++k) {
        const TrioCheckRow& r = d.trios[k];
        // Only an explicit "no" counts as a failure. An undecided check, given as NA, is not added
        // to the failures.
        father += r.father_ok == "no";
        mother += r.mother_ok == "no";
        sex += r.sex_ok == "no";
        dropped += r.status != "kept";
        above += cut >= 0 && r.error_rate > cut;
        if (trio_flagged(r) || (cut >= 0 && r.error_rate > cut))
            flagged.push_back(k);
    }
    // An unknown error rate is replaced by -1, which puts those trios after all real rates, as
    // these are never negative. Comparing NaN directly would break the consistent ordering that
    // the sort requires. Trios with equal rates keep the order of the file.
    std::stable_sort(flagged.begin(), flagged.end(), [&](size_t a, size_t b) {
        const double ra = std::isnan(d.trios[a].error_rate) ? -1 : d.trios[a].error_rate;
        const double rb = std::isnan(d.trios[b].error_rate) ? -1 : d.trios[b].error_rate;
        return ra > rb;
    });
    std::string s = "<section id=\"trios\"><h2>Trio checks</h2>\n";
    s += "<p>" + count_of(d.trios.size(), "trio", "trios") + " (<code>" +
         escape_html(d.cfg.trio_checks_path) + "</code>): <strong>" +
         count_of(father, "father", "fathers") + " and " + count_of(mother, "mother", "mothers") +
         svg_format(" fail the parent&ndash;offspring call</strong> (IBS0 share %g or more); ",
                    trio_ibs0_cutoff) +
         count_of(sex, "trio fails", "trios fail") + " the sex check; " +
         svg_format("%zu %s dropped by orvane-prepare", dropped, dropped == 1 ? "was" : "were");
    if (cut >= 0)
        s += svg_format("; %zu are above the error-rate cut-off %g", above, cut);
    s += ".</p>\n";
    s += "<div class=\"grid2\">\n<div><h3>IBS0 of each parent</h3>\n" + svg_trio_ibs0(d.trios) +
         "</div>\n<div><h3>Mendelian error rates</h3>\n" + svg_trio_error_rates(d.trios, cut) +
         "</div>\n</div>\n";
    if (!flagged.empty()) {
        // The limit on listed trios is the same constant as for the Mendelian variants, so
        // changing it changes the length of both tables.
        const size_t shown = std::min(listed_mendel_variants, flagged.size());
        s += svg_format("<h3>Flagged trios%s</h3>\n",
                        shown < flagged.size()
                            ? svg_format(" (the %zu highest error rates of %zu)", shown,
                                         flagged.size()).c_str()
                            : "");
        s += "<div class=\"scroll\"><table><thead><tr><th>family</th><th>offspring</th>"
             "<th>father</th><th>mother</th><th class=\"num\">error rate</th>"
             "<th class=\"num\">IBS0 father</th><th class=\"num\">IBS0 mother</th>"
             "<th>father</th><th>mother</th><th>sex</th><th>status</th></tr></thead>\n<tbody>\n";
        // Shares and rates use six decimals here, unlike the exponent form of p_text, and an
        // unknown value is again written as NA.
        auto share = [](double v) { return std::isnan(v) ? std::string("NA") : svg_format("%.6f", v); };
        for (size_t k = 0; k < shown; ++k) {
            const TrioCheckRow& r = d.trios[flagged[k]];
            s += "<tr><td>" + escape_html(r.fid) + "</td><td>" + escape_html(r.offspring) +
                 "</td><td>" + escape_html(r.father) + "</td><td>" + escape_html(r.mother) +
                 "</td><td class=\"num\">" + share(r.error_rate) + "</td><td class=\"num\">" +
                 share(r.ibs0_father) + "</td><td class=\"num\">" + share(r.ibs0_mother) +
                 "</td><td>" + escape_html(r.father_ok) + "</td><td>" + escape_html(r.mother_ok) +
                 "</td><td>" + escape_html(r.sex_ok) + "</td><td>" + escape_html(r.status) +
                 "</td></tr>\n";
        }
        s += "</tbody></table></div>\n";
    }
    // The limits 0.012 and 500 are written out as plain text here, while the paragraph above
    // prints trio_ibs0_cutoff. A change of the constant does not reach this explanation, so the
    // two have to be updated together.
    s += "<p class=\"explain\">IBS0 is the share of opposite homozygotes between the offspring "
         "and the parent over the variants where both are called; a parent and offspring share "
         "almost none, unrelated people a few percent. A pair is called parent&ndash;offspring "
         "when the share is below 0.012 over at least 500 variants; with fewer it is undecided "
         "(NA).</p></section>\n";
    return s;
}

} // namespace

// Puts the page together from top to bottom and returns it, leaving the writing of the file to the
// caller. The result sections and the tests sections have separate conditions, so a report with
// both inputs shows both groups, while the cards come from the result file when there is one.
std::string render_report_page(const ReportData& d)
{
    // At most top_regions indices are asked for, since that is all the table shows. Without a
    // result file the list is not used.
    const std::vector<size_t> ranked = rank_regions(d.rows, top_regions);
    // Both choices are existing strings of the configuration, so the reference binds to one of
    // them without a copy. The page title and the header then show the same path.
    const std::string& source = has_result(d) ? d.cfg.result_path : d.cfg.tests_path;
    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<title>Region test report: " +
                    escape_html(source) + "</title>\n<style>" + page_style +
                    "</style>\n</head>\n<body>\n<main>\n";
    s += "<header><h1>Region test report</h1><p>" + escape_html(source) + "</p></header>\n";
    s += has_result(d) ? cards(d, ranked) : tests_cards(d);
    s += what_was_run(d);
    if (d.has_summary)
        s += study_section_html(d.study, d.cfg.summary_path);
    if (has_result(d)) {
        s += qq_section(d);
        s += region_section(d);
        s += top_table(d, ranked);
    }
    if (d.has_tests) {
        // The view gathers pointers into d, so nothing is copied, and the sections that use it
        // must be finished while d exists. The variant table is passed as null when it was not
        // given, so that an empty table is not mistaken for a real one.
        TestsView v;
        v.table = &d.tests;
        v.path = d.cfg.tests_path;
        v.variants = d.has_variants ? &d.variants : nullptr;
        v.lambda_acat = d.lambda_acat;
        v.lambda_minp = d.lambda_minp;
        v.counts = &d.counts;
        s += omnibus_qq_section(v);
        s += omnibus_region_section(v);
        s += top_omnibus_section(v);
        s += controls_section(d.counts);
        s += lovo_section(d.counts);
        s += denovo_section(d.denovo);
        s += tada_section(d.denovo);
    }
    // These three sections check for their own input and return an empty string without it, so
    // they are added in both modes.
    s += skipped_section(d);
    s += mendel_section(d);
    s += trio_section(d);
    // The version macro is joined to the neighbouring literals by the compiler, which works only
    // if it expands to a string literal.
    s += "<footer>Written by orvane-report " ORVANE_VERSION "</footer>\n</main>\n</body>\n</html>\n";
    return s;
}
