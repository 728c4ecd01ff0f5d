#include "report/denovo_page.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/text/fields.h"
#include "report/html_escape.h"
#include "report/svg_axes.h"
#include "report/tsv_rows.h"

namespace {

const char* const genes_name = "denovo_genes.tsv";
const char* const classes_name = "denovo_classes.tsv";
const char* const offspring_name = "denovo_offspring.tsv";
const char* const tada_name = "tada.tsv";

bool need_columns(const Columns& c, const std::string& path, const std::vector<const char*>& names, Error& err)
{
    for (const char* n : names)
        if (c.at(n) < 0) {
            set_error(err, path, 0, "has no column %s", n);
            return false;
        }
    return true;
}

int64_t whole(std::string_view s)
{
    int64_t v = 0;
    return parse_whole(s, INT64_MAX, v) ? v : 0;
}

// The median of the calls per offspring (0 for the ones without).
double median_calls(std::vector<int64_t> c)
{
    if (c.empty())
        return 0;
    std::sort(c.begin(), c.end());
    const size_t n = c.size();
    return n % 2 ? static_cast<double>(c[n / 2])
                 : (static_cast<double>(c[n / 2 - 1]) + static_cast<double>(c[n / 2])) / 2;
}

std::string calls_part(const DenovoReport& d)
{
    if (d.offspring.empty())
        return std::string();
    std::vector<int64_t> calls;
    for (const auto& o : d.offspring)
        calls.push_back(o.calls);
    const double median = median_calls(calls);
    // The rule of orvane-prepare's summary: more than 5 times the median,
    // taken as at least 1.
    const double limit = 5 * std::max(median, 1.0);
    constexpr int64_t top_bin = 6;
    std::vector<int64_t> bins(top_bin + 1, 0);
    for (const int64_t c : calls)
        ++bins[static_cast<size_t>(std::min(c, top_bin))];
    std::string s = svg_format("<h3>Calls per offspring</h3>\n<p>%zu offspring, median %g calls; "
                               "flagged: more than %g (5 times the median, taken as at least 1).</p>\n",
                               calls.size(), median, limit);
    s += "<table><thead><tr><th>calls</th>";
    for (int64_t k = 0; k <= top_bin; ++k)
        s += "<th class=\"num\">" + std::to_string(k) + (k == top_bin ? "+" : "") + "</th>";
    s += "</tr></thead>\n<tbody><tr><td>offspring</td>";
    for (const int64_t b : bins)
        s += "<td class=\"num\">" + std::to_string(b) + "</td>";
    s += "</tr></tbody></table>\n";
    std::vector<const DenovoReport::Offspring*> flagged;
    for (const auto& o : d.offspring)
        if (static_cast<double>(o.calls) > limit)
            flagged.push_back(&o);
    if (flagged.empty())
        return s + "<p>No offspring is flagged.</p>\n";
    std::stable_sort(flagged.begin(), flagged.end(), [](auto* a, auto* b) { return a->calls > b->calls; });
    s += "<table><thead><tr><th>flagged offspring</th><th>status</th><th class=\"num\">calls</th>"
         "</tr></thead>\n<tbody>\n";
    for (const auto* o : flagged)
        s += "<tr><td class=\"name\">" + escape_html(o->id) + "</td><td>" + (o->affected ? "affected" : "unaffected") +
             "</td><td class=\"num\">" + std::to_string(o->calls) + "</td></tr>\n";
    return s + "</tbody></table>\n<p class=\"explain\">An offspring with many more calls than the others is "
               "the classic sign of a bad sample or a cell line; its calls weigh on every gene.</p>\n";
}

// A number of the tables in three digits, for the page.
std::string digits3(const std::string& text)
{
    double v = 0;
    return parse_double(text, v) && std::isfinite(v) ? svg_format("%.3g", v) : escape_html(text);
}

bool is_synonymous(const std::string& name)
{
    return name.find("syn") != std::string::npos;
}

} // namespace

std::vector<std::string> denovo_files_in(const std::string& folder)
{
    std::vector<std::string> out;
    for (const char* n : {genes_name, classes_name, offspring_name, tada_name})
        if (tsv_file_exists(folder + n))
            out.push_back(folder + n);
    return out;
}

bool log10_of_factor(const std::string& text, double& out)
{
    double v = 0;
    if (parse_double(text, v) && std::isfinite(v) && v > 0) {
        out = std::log10(v);
        return true;
    }
    const size_t e = text.find_last_of("eE");
    double m = 0, x = 0;
    if (e == std::string::npos || !parse_double(std::string_view(text).substr(0, e), m) || !(m > 0) ||
        !parse_double(std::string_view(text).substr(e + 1), x) || !std::isfinite(x))
        return false;
    out = std::log10(m) + x;
    return true;
}

bool read_denovo_report(const std::string& folder, DenovoReport& d, Error& err)
{
    const std::string genes = folder + genes_name, classes = folder + classes_name;
    if (tsv_file_exists(genes) && tsv_file_exists(classes)) {
        d.has_denovo = true;
        Columns c;
        bool ok = each_row(classes, c, err, [&](const std::vector<std::string_view>& f) {
            if (c.at("p") < 0)
                return;
            DenovoReport::ClassTotal t;
            t.name = f[static_cast<size_t>(c.at("class"))];
            t.status = f[static_cast<size_t>(c.at("status"))];
            t.n_offspring = whole(f[static_cast<size_t>(c.at("n_offspring"))]);
            t.n_genes = whole(f[static_cast<size_t>(c.at("n_genes"))]);
            t.obs = whole(f[static_cast<size_t>(c.at("obs"))]);
            t.expected = f[static_cast<size_t>(c.at("expected"))];
            t.ratio = f[static_cast<size_t>(c.at("ratio"))];
            t.lo = f[static_cast<size_t>(c.at("ratio_lo99"))];
            t.hi = f[static_cast<size_t>(c.at("ratio_hi99"))];
            t.p = f[static_cast<size_t>(c.at("p"))];
            d.classes.push_back(t);
        });
        if (!ok || !need_columns(c, classes,
                                 {"class", "status", "n_offspring", "n_genes", "obs", "expected", "ratio",
                                  "ratio_lo99", "ratio_hi99", "p"},
                                 err))
            return false;
        Columns g;
        std::vector<DenovoReport::Gene> all;
        ok = each_row(genes, g, err, [&](const std::vector<std::string_view>& f) {
            const int p_at = g.at("p_affected");
            if (p_at < 0 || g.at("exp_affected") < 0 || g.at("ratio_affected") < 0 || g.at("obs_affected") < 0)
                return;
            double p = 0;
            if (!parse_double(f[static_cast<size_t>(p_at)], p))
                return;  // no rate
            ++d.genes_with_rate;
            DenovoReport::Gene r;
            r.region = f[0];
            r.cls = f[1];
            r.obs = f[static_cast<size_t>(g.at("obs_affected"))];
            r.expected = f[static_cast<size_t>(g.at("exp_affected"))];
            r.ratio = f[static_cast<size_t>(g.at("ratio_affected"))];
            r.p_text = f[static_cast<size_t>(p_at)];
            r.p = p;
            all.push_back(r);
        });
        if (!ok || !need_columns(g, genes, {"region", "class", "obs_affected", "exp_affected", "p_affected"}, err))
            return false;
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.p < b.p; });
        all.resize(std::min(all.size(), top_denovo_genes));
        d.top = std::move(all);
        const std::string off = folder + offspring_name;
        if (tsv_file_exists(off)) {
            Columns o;
            ok = each_row(off, o, err, [&](const std::vector<std::string_view>& f) {
                if (o.at("calls") < 0 || o.at("status") < 0)
                    return;
                d.offspring.push_back({std::string(f[0]), f[static_cast<size_t>(o.at("status"))] == "affected",
                                       whole(f[static_cast<size_t>(o.at("calls"))])});
            });
            if (!ok || !need_columns(o, off, {"offspring", "status", "calls"}, err))
                return false;
        }
    }
    const std::string tada = folder + tada_name;
    if (!tsv_file_exists(tada))
        return true;
    d.has_tada = true;
    Columns t;
    bool ok = each_row(tada, t, err, [&](const std::vector<std::string_view>& f) {
        if (d.tada_classes.empty())
            for (const std::string& n : t.names)
                if (n.rfind("BF.dn.", 0) == 0)
                    d.tada_classes.push_back(n.substr(6));
        if (t.at("qvalue") < 0 || t.at("BF") < 0 || t.at("PPA") < 0)
            return;
        DenovoReport::TadaGene r;
        r.gene = f[0];
        r.bf = f[static_cast<size_t>(t.at("BF"))];
        r.ppa = f[static_cast<size_t>(t.at("PPA"))];
        r.q = f[static_cast<size_t>(t.at("qvalue"))];
        parse_double(r.q, r.qvalue);
        for (const std::string& c : d.tada_classes) {
            double dn = 0, cc = 0;
            const int dn_at = t.at(("BF.dn." + c).c_str()), cc_at = t.at(("BF.cc." + c).c_str());
            if (dn_at >= 0 && log10_of_factor(std::string(f[static_cast<size_t>(dn_at)]), dn))
                r.log10_dn += dn;
            if (cc_at >= 0 && log10_of_factor(std::string(f[static_cast<size_t>(cc_at)]), cc))
                r.log10_cc += cc;
            const int x = t.at(("dn." + c).c_str()), ca = t.at(("case." + c).c_str()),
                      co = t.at(("ctrl." + c).c_str());
            if (x >= 0 && ca >= 0 && co >= 0)
                r.counts += (r.counts.empty() ? "" : "; ") + c + " " + std::string(f[static_cast<size_t>(x)]) +
                            ", " + std::string(f[static_cast<size_t>(ca)]) + ":" +
                            std::string(f[static_cast<size_t>(co)]);
        }
        d.tada.push_back(r);
    });
    return ok && need_columns(t, tada, {"gene", "BF", "PPA", "qvalue"}, err);
}

std::string denovo_section(const DenovoReport& d)
{
    if (!d.has_denovo)
        return std::string();
    std::string s = "<section id=\"denovo\"><h2>De novo calls</h2>\n" + calls_part(d);
    s += "<h3>Observed against expected, by class</h3>\n<table><thead><tr><th>class</th><th>offspring</th>"
         "<th class=\"num\">n</th><th class=\"num\">genes</th><th class=\"num\">observed</th>"
         "<th class=\"num\">expected</th><th class=\"num\">ratio (99 % interval)</th>"
         "<th class=\"num\">P(X &ge; obs)</th></tr></thead>\n<tbody>\n";
    std::string check;
    for (const auto& t : d.classes) {
        if (t.n_offspring == 0)
            continue;
        const bool syn = is_synonymous(t.name);
        s += "<tr><td class=\"name\">" + escape_html(t.name) + (syn ? " <em>(synonymous)</em>" : "") + "</td><td>" +
             escape_html(t.status) + "</td><td class=\"num\">" + std::to_string(t.n_offspring) +
             "</td><td class=\"num\">" + std::to_string(t.n_genes) + "</td><td class=\"num\">" +
             std::to_string(t.obs) + "</td><td class=\"num\">" + digits3(t.expected) + "</td><td class=\"num\">" +
             digits3(t.ratio) + " (" + digits3(t.lo) + "&ndash;" + digits3(t.hi) +
             ")</td><td class=\"num\">" + escape_html(t.p) + "</td></tr>\n";
        double lo = 0, hi = 0;
        if (syn && t.status == "affected" && parse_double(t.lo, lo) && parse_double(t.hi, hi))
            check += "<p class=\"check\">Synonymous check (" + escape_html(t.name) + ", affected offspring): the "
                     "ratio's 99 % interval " +
                     std::string(lo <= 1 && 1 <= hi ? "holds 1, as it should under the null."
                                                    : "leaves out 1: the calls or the mutation rates are off "
                                                      "(false calls, another pipeline's sensitivity).") +
                     "</p>\n";
    }
    s += "</tbody></table>\n" + check;
    s += svg_format("<h3>The %zu genes with the smallest Poisson p (affected offspring)</h3>\n", d.top.size());
    s += "<table><thead><tr><th>gene</th><th>class</th><th class=\"num\">observed</th>"
         "<th class=\"num\">expected</th><th class=\"num\">ratio</th><th class=\"num\">p</th></tr></thead>\n<tbody>\n";
    for (const auto& g : d.top)
        s += "<tr><td class=\"name\">" + escape_html(g.region) + "</td><td>" + escape_html(g.cls) +
             "</td><td class=\"num\">" + escape_html(g.obs) + "</td><td class=\"num\">" + digits3(g.expected) +
             "</td><td class=\"num\">" + digits3(g.ratio) + "</td><td class=\"num\">" + escape_html(g.p_text) +
             "</td></tr>\n";
    s += svg_format("</tbody></table>\n<p class=\"explain\">Expected: 2 &times; offspring &times; the class's "
                    "mutation rate per haploid genome; p = P(X &ge; observed) for X Poisson with that mean, one "
                    "of %lld gene &times; class tests with a rate.</p></section>\n",
                    static_cast<long long>(d.genes_with_rate));
    return s;
}

std::string tada_section(const DenovoReport& d)
{
    if (!d.has_tada)
        return std::string();
    std::string s = "<section id=\"tada\"><h2>TADA: de novo and inherited evidence</h2>\n";
    std::vector<const DenovoReport::TadaGene*> shown;
    for (const auto& g : d.tada)
        if (g.qvalue <= 0.1)
            shown.push_back(&g);
    if (shown.empty()) {
        s += svg_format("<p>No gene of %zu has q &le; 0.1", d.tada.size());
        if (!d.tada.empty())
            s += "; the largest factor is " + escape_html(d.tada[0].gene) + "'s (q " + digits3(d.tada[0].q) + ")";
        return s + ".</p></section>\n";
    }
    s += svg_format("<p>%zu of %zu genes at q &le; 0.1.</p>\n", shown.size(), d.tada.size());
    s += "<table><thead><tr><th>gene</th><th class=\"num\">BF</th><th class=\"num\">log10 BF de novo</th>"
         "<th class=\"num\">log10 BF inherited</th><th>per class: de novo, T:U</th><th class=\"num\">PPA</th>"
         "<th class=\"num\">q</th></tr></thead>\n<tbody>\n";
    for (const auto* g : shown)
        s += "<tr><td class=\"name\">" + escape_html(g->gene) + "</td><td class=\"num\">" + digits3(g->bf) +
             "</td><td class=\"num\">" + svg_format("%.2f", g->log10_dn) + "</td><td class=\"num\">" +
             svg_format("%.2f", g->log10_cc) + "</td><td>" + escape_html(g->counts) + "</td><td class=\"num\">" +
             digits3(g->ppa) + "</td><td class=\"num\">" + digits3(g->q) + "</td></tr>\n";
    return s + "</tbody></table>\n<p class=\"explain\">A gene's Bayes factor is the product over its classes of "
               "the de novo factor (its affected offspring's calls against the mutation rate) and the inherited "
               "one (copies transmitted against not transmitted, with external cases and controls when given); "
               "the two columns are their logs summed over the classes. q is the Bayesian FDR of the genes "
               "down to this one.</p></section>\n";
}
