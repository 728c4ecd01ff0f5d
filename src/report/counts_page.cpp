#include "report/counts_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>
#include <sys/stat.h>

#include "base/text/text_lines.h"
#include "report/html_escape.h"
#include "report/tsv_rows.h"
#include "run/counts/tu_text.h"

namespace {

int64_t count_of(std::string_view s)
{
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string field(const std::vector<std::string_view>& f, int k)
{
    return k < 0 ? std::string("NA") : std::string(f[static_cast<size_t>(k)]);
}

std::string tu_text(int64_t t, int64_t u)
{
    return std::to_string(t) + ":" + std::to_string(u);
}

// A number of the file in three significant digits (NA and Inf as they are).
std::string short_number(const std::string& s)
{
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || s == "Inf" || s == "NA")
        return s;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool read_counts_data(const std::string& tests_path, const std::vector<std::string>& shown,
                      CountsData& d, Error& err)
{
    d = CountsData{};
    Columns c;
    std::string last_test;
    std::map<std::string, size_t> test_index;
    bool ok = each_row(tests_path, c, err, [&](const std::vector<std::string_view>& f) {
        const int k_t = c.at("T");
        if (k_t < 0)
            return;
        d.has_counts = true;
        const std::string test = field(f, c.at("test")), stat = field(f, c.at("statistic"));
        if (stat == "omnibus" || field(f, c.at("status")) != "tested")
            return;
        CountsData::TestCounts tc;
        tc.tu.t = count_of(f[static_cast<size_t>(k_t)]);
        tc.tu.u = count_of(field(f, c.at("U")));
        const std::string ta = field(f, c.at("T_affected"));
        d.binary = d.binary || ta != "NA";
        tc.tu.t_affected = count_of(ta);
        tc.tu.u_affected = count_of(field(f, c.at("U_affected")));
        tc.tu.t_unaffected = count_of(field(f, c.at("T_unaffected")));
        tc.tu.u_unaffected = count_of(field(f, c.at("U_unaffected")));
        tc.or_tu = field(f, c.at("or_tu"));
        tc.or_lo = field(f, c.at("or_tu_lo"));
        tc.or_hi = field(f, c.at("or_tu_hi"));
        tc.score = field(f, c.at("score"));
        // A test's counts once, from its first statistic's line.
        if (test != last_test) {
            const std::string region = field(f, c.at("region"));
            const std::string name = test.substr(std::min(test.size(), region.size() + 1));
            auto [it, added] = test_index.try_emplace(name, d.per_test.size());
            if (added)
                d.per_test.emplace_back(name, TuSums{});
            TuSums& s = d.per_test[it->second].second;
            s.t += tc.tu.t;
            s.u += tc.tu.u;
            s.t_affected += tc.tu.t_affected;
            s.u_affected += tc.tu.u_affected;
            s.t_unaffected += tc.tu.t_unaffected;
            s.u_unaffected += tc.tu.u_unaffected;
        }
        last_test = test;
        d.tests[test + ' ' + stat] = tc;
    });
    if (!ok)
        return false;
    const std::string dir = folder_of(tests_path);
    const std::set<std::string> wanted(shown.begin(), shown.end());
    if (tsv_file_exists(dir + "variants.tsv")) {
        d.has_variants = true;
        Columns v;
        ok = each_row(dir + "variants.tsv", v, err, [&](const std::vector<std::string_view>& f) {
            const std::string regions = field(f, v.at("regions"));
            std::string row = "<tr><td class=\"num\">" + escape_html(field(f, v.at("variant"))) +
                              "</td><td>" + escape_html(field(f, v.at("id"))) +
                              "</td><td class=\"num\">" +
                              escape_html(field(f, v.at("parental_freq"))) +
                              "</td><td class=\"num\">" +
                              escape_html(field(f, v.at("mendel_rate"))) + "</td>";
            const std::string ta = field(f, v.at("T_affected"));
            if (ta != "NA")
                row += "<td class=\"num\">" +
                       tu_text(count_of(ta), count_of(field(f, v.at("U_affected")))) +
                       "</td><td class=\"num\">" +
                       tu_text(count_of(field(f, v.at("T_unaffected"))),
                               count_of(field(f, v.at("U_unaffected")))) +
                       "</td>";
            else
                row += "<td class=\"num\">" +
                       tu_text(count_of(field(f, v.at("T"))), count_of(field(f, v.at("U")))) +
                       "</td><td></td>";
            row += "</tr>";
            size_t from = 0;
            while (from <= regions.size()) {
                size_t comma = regions.find(',', from);
                if (comma == std::string::npos)
                    comma = regions.size();
                const std::string name = regions.substr(from, comma - from);
                if (wanted.count(name))
                    d.variant_rows[name].push_back(row);
                from = comma + 1;
            }
        });
        if (!ok)
            return false;
    }
    if (tsv_file_exists(dir + "lovo.tsv")) {
        d.has_lovo = true;
        Columns l;
        ok = each_row(dir + "lovo.tsv", l, err, [&](const std::vector<std::string_view>& f) {
            const std::string region = field(f, l.at("region"));
            d.lovo_rows[region].push_back(
                "<tr><td class=\"name\">" + escape_html(field(f, l.at("test"))) + "</td><td>" +
                escape_html(field(f, l.at("statistic"))) + "</td><td class=\"num\">" +
                escape_html(field(f, l.at("variant"))) + "</td><td>" +
                escape_html(field(f, l.at("id"))) + "</td><td class=\"num\">" +
                escape_html(field(f, l.at("p_full"))) + "</td><td class=\"num\">" +
                escape_html(field(f, l.at("p"))) + "</td><td class=\"num\">" +
                escape_html(field(f, l.at("change"))) + "</td></tr>\n");
        });
    }
    return ok;
}

std::string counts_header_cells(const CountsData& d)
{
    if (!d.has_counts)
        return std::string();
    std::string s = d.binary ? "<th class=\"num\">T:U affected</th><th class=\"num\">T:U "
                               "unaffected</th>"
                             : "<th class=\"num\">T:U</th>";
    return s + "<th class=\"num\">T/U (95 % CI)</th><th>direction</th>";
}

namespace {

std::string cells_of(const CountsData::TestCounts* t, bool binary)
{
    const int cells = binary ? 4 : 3;
    if (!t) {
        std::string s;
        for (int k = 0; k < cells; ++k)
            s += "<td></td>";
        return s;
    }
    const CountsData::TestCounts& c = *t;
    std::string s;
    if (binary)
        s = "<td class=\"num\">" + tu_text(c.tu.t_affected, c.tu.u_affected) +
            "</td><td class=\"num\">" + tu_text(c.tu.t_unaffected, c.tu.u_unaffected) + "</td>";
    else
        s = "<td class=\"num\">" + tu_text(c.tu.t, c.tu.u) + "</td>";
    s += c.or_tu == "NA" ? std::string("<td class=\"num\">NA</td>")
                         : "<td class=\"num\">" + escape_html(short_number(c.or_tu)) + " (" +
                               escape_html(short_number(c.or_lo)) + "\xE2\x80\x93" +
                               escape_html(short_number(c.or_hi)) + ")</td>";
    const bool up = !c.score.empty() && c.score != "NA" && c.score[0] != '-' && c.score != "0";
    const bool down = !c.score.empty() && c.score[0] == '-';
    s += up     ? "<td title=\"the trait goes with transmission\">\xE2\x86\x91 risk</td>"
         : down ? "<td title=\"the trait goes against transmission\">\xE2\x86\x93 protective</td>"
                : "<td>none</td>";
    return s;
}

} // namespace

std::string counts_cells(const CountsData& d, const std::string& best_test,
                         const std::string& best_statistic)
{
    if (!d.has_counts)
        return std::string();
    const auto it = d.tests.find(best_test + ' ' + best_statistic);
    return cells_of(it == d.tests.end() ? nullptr : &it->second, d.binary);
}

std::string table_counts_header(bool binary)
{
    CountsData d;
    d.has_counts = true;
    d.binary = binary;
    return counts_header_cells(d);
}

std::string table_counts_cells(const std::vector<std::string>& f, bool binary)
{
    if (f.size() < 10 || f[0] == "NA")
        return cells_of(nullptr, binary);
    CountsData::TestCounts c;
    c.tu.t = count_of(f[0]);
    c.tu.u = count_of(f[1]);
    c.tu.t_affected = count_of(f[2]);
    c.tu.u_affected = count_of(f[3]);
    c.tu.t_unaffected = count_of(f[4]);
    c.tu.u_unaffected = count_of(f[5]);
    c.or_tu = f[6];
    c.or_lo = f[7];
    c.or_hi = f[8];
    c.score = f[9];
    return cells_of(&c, binary);
}

std::string region_name_cell(const CountsData& d, const std::string& region,
                             const std::string& escaped_name)
{
    std::string s = escaped_name;
    const auto v = d.variant_rows.find(region);
    if (v != d.variant_rows.end()) {
        s = "<details><summary>" + escaped_name + "</summary><table><thead><tr><th "
            "class=\"num\">variant</th><th>ID</th><th class=\"num\">parental freq</th><th "
            "class=\"num\">Mendel rate</th>" +
            std::string(d.binary ? "<th class=\"num\">T:U affected</th><th class=\"num\">T:U "
                                   "unaffected</th>"
                                 : "<th class=\"num\">T:U</th><th></th>") +
            "</tr></thead><tbody>";
        for (const std::string& row : v->second)
            s += row;
        s += "</tbody></table></details>";
    }
    if (d.lovo_rows.count(region))
        s += " <a href=\"#lovo-" + escape_html(region) + "\">LOVO</a>";
    return s;
}

std::string controls_section(const CountsData& d)
{
    if (!d.has_counts || !d.binary || d.per_test.empty())
        return std::string();
    std::string s = "<section id=\"controls\"><h2>Transmission to affected and unaffected "
                    "offspring</h2>\n<table><thead><tr><th>test</th><th class=\"num\">T:U "
                    "affected</th><th class=\"num\">T/U affected (95 % CI)</th><th "
                    "class=\"num\">T:U unaffected</th><th class=\"num\">T/U unaffected (95 % "
                    "CI)</th></tr></thead>\n<tbody>\n";
    bool synonymous = false;
    for (const auto& [name, t] : d.per_test) {
        const std::string mask = name.substr(0, name.find('.'));
        const bool syn = mask.find("syn") != std::string::npos;
        synonymous = synonymous || syn;
        s += "<tr><td class=\"name\">" + escape_html(name) +
             (syn ? " <em>(synonymous: second control)</em>" : "") + "</td><td class=\"num\">" +
             tu_text(t.t_affected, t.u_affected) + "</td><td class=\"num\">" +
             odds_ratio_text(t.t_affected, t.u_affected) + "</td><td class=\"num\">" +
             tu_text(t.t_unaffected, t.u_unaffected) + "</td><td class=\"num\">" +
             odds_ratio_text(t.t_unaffected, t.u_unaffected) + "</td></tr>\n";
    }
    s += "</tbody></table>\n<p class=\"explain\">Copies of the counted allele that "
         "heterozygous parents transmitted (T) and did not (U), summed over every tested "
         "region's test (a variant in two regions counts in both). Without an effect T/U is "
         "1; the unaffected siblings are the negative control: an excess there points to "
         "transmission distortion or genotyping error rather than to the trait";
    s += synonymous ? ", and so does one in the synonymous mask." : ".";
    return s + "</p></section>\n";
}

std::string lovo_section(const CountsData& d)
{
    if (!d.has_lovo || d.lovo_rows.empty())
        return std::string();
    std::string s = "<section id=\"lovo\"><h2>Leave one variant out</h2>\n";
    for (const auto& [region, rows] : d.lovo_rows) {
        s += "<h3 id=\"lovo-" + escape_html(region) + "\">" + escape_html(region) +
             "</h3>\n<table><thead><tr><th>test</th><th>statistic</th><th "
             "class=\"num\">variant left out</th><th>ID</th><th class=\"num\">p with all</th><th "
             "class=\"num\">p without</th><th class=\"num\">change</th></tr></thead>\n<tbody>\n";
        for (const std::string& r : rows)
            s += r;
        s += "</tbody></table>\n";
    }
    return s + "<p class=\"explain\">Each region (test) tested again with one selected "
               "variant left out, on the same signs: the variant whose removal raises p the "
               "most drives the signal; one without carriers changes nothing.</p></section>\n";
}
